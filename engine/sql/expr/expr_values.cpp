// Operand kinds, numbers and dates read from values and texts, the CStr form, text comparison.
#include "engine/sql/expr/expr_values.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/storage/code_page.h"
#include "engine/storage/text_sort.h"
#include "engine/value/date_time.h"
#include "engine/value/decimal_text.h"
#include "engine/value/engine_error.h"
#include "engine/value/text_form.h"

namespace tabrook::sql {

// Always throws. Functions such as numberOf and vbaText rely on this and have no return after
// their last call.
void fail(int number, std::string text) {
    throw EngineError(number, std::move(text));
}

// Everything not listed gives Long, and that includes Null, which has no data type of its own
// here.
DataType typeOfKind(Value::Kind kind) {
    switch (kind) {
        case Value::Kind::Boolean:
            return DataType::Boolean;
        case Value::Kind::Byte:
            return DataType::Byte;
        case Value::Kind::Integer:
            return DataType::Integer;
        case Value::Kind::Currency:
            return DataType::Currency;
        case Value::Kind::Single:
            return DataType::Single;
        case Value::Kind::Double:
            return DataType::Double;
        case Value::Kind::Date:
            return DataType::Date;
        case Value::Kind::Text:
            return DataType::Text;
        case Value::Kind::Binary:
            return DataType::Binary;
        case Value::Kind::Guid:
            return DataType::Guid;
        default:
            return DataType::Long;
    }
}

// Works by exclusion, so Boolean and Date count as numbers; this is what lets compareValues set a
// date against a number. A kind added to Value would count as a number too unless it is excluded
// here.
bool isNumberKind(Value::Kind kind) {
    return kind != Value::Kind::Null && kind != Value::Kind::Text && kind != Value::Kind::Binary &&
           kind != Value::Kind::Guid;
}

bool isNumberType(DataType type) {
    switch (type) {
        case DataType::Boolean:
        case DataType::Byte:
        case DataType::Integer:
        case DataType::Long:
        case DataType::Currency:
        case DataType::Single:
        case DataType::Double:
        case DataType::Date:
            return true;
        default:
            return false;
    }
}

bool isTextType(DataType type) {
    return type == DataType::Text || type == DataType::Memo;
}

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Reads the digits after &H or &O. Returns nothing for an empty text, a digit outside the radix or
// a value above 32 bits.
std::optional<double> radixNumber(std::string_view digits, int radix) {
    // Eleven digits are enough for the largest 32-bit number in octal, and they keep the 64-bit
    // sum from overflowing in either radix.
    if (digits.empty() || digits.size() > 11) return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
        // Characters that are no digit at all become 99, so the one test against the radix refuses
        // them together with an 8 in an octal number.
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : std::isxdigit(static_cast<unsigned char>(c))
                    ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                    : 99;
        if (d >= radix) return std::nullopt;
        value = value * radix + d;
    }
    if (value > 0xFFFFFFFFu) return std::nullopt;
    // &H and &O numbers are Integer (up to 4 hex digits) or Long, two's complement as typed.
    if (value <= 0xFFFF && digits.size() <= (radix == 16 ? 4u : 6u))
        return static_cast<double>(static_cast<int16_t>(static_cast<uint16_t>(value)));
    // The number of digits typed chooses the width: FFFF has four and gives -1, 0FFFF has five and
    // gives 65535, and FFFFFFFF gives -1 again.
    return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(value)));
}

}  // namespace

// The whole text must be the number, apart from blanks around it. An empty result is no error
// here, so callers can try a date next or raise an error number of their own.
std::optional<double> numberFromWholeText(std::string_view text) {
    text = trimmed(text);
    // Needs at least one character after the radix letter; a bare "&H" goes on to parseDecimal. An
    // ampersand with another letter and more text is no number.
    if (text.size() > 2 && text[0] == '&') {
        const char r = static_cast<char>(std::tolower(static_cast<unsigned char>(text[1])));
        if (r == 'h') return radixNumber(text.substr(2), 16);
        if (r == 'o') return radixNumber(text.substr(2), 8);
        return std::nullopt;
    }
    const auto number = parseDecimal(text);
    if (!number) return std::nullopt;
    return decimalToDouble(*number);
}

// Gives the one double form that comparisons and conversions share. The where text appears only in
// the error messages. Null and kinds without a number raise different errors, so a caller that
// allows Null must test for it first.
double numberOf(const Value& value, std::string_view where) {
    switch (value.kind()) {
        case Value::Kind::Boolean:
            // True is -1, the same value that wholeValue uses for exact comparison.
            return value.asBoolean() ? -1.0 : 0.0;
        case Value::Kind::Byte:
            return value.asByte();
        case Value::Kind::Integer:
            return value.asInteger();
        case Value::Kind::Long:
            return value.asLong();
        case Value::Kind::Currency:
            // Currency is stored in ten-thousandths: a scaled 12345 is 1.2345.
            return static_cast<double>(value.asCurrency().scaled) / 10000.0;
        case Value::Kind::Single:
            return value.asSingle();
        case Value::Kind::Double:
            return value.asDouble();
        case Value::Kind::Date:
            // A date is its day number, with the time of day as a fraction.
            return value.asDate().days;
        case Value::Kind::Text: {
            if (auto number = numberFromWholeText(value.asText())) return *number;
            fail(err::TypeMismatch, "type mismatch in " + std::string(where) + ": \"" +
                                        value.asText() + "\" is not a number");
        }
        case Value::Kind::Null:
            fail(err::InvalidUseOfNull, "invalid use of Null in " + std::string(where));
        default:
            fail(err::TypeMismatch, "type mismatch in " + std::string(where) + ": " +
                                        dataTypeName(typeOfKind(value.kind())) +
                                        " is not a number");
    }
}

DateTime checkedDate(double days, std::string_view where) {
    // The finite test comes first, so the range test is never asked about NaN or infinity.
    if (!std::isfinite(days) || !isDateInRange(DateTime{days}))
        fail(err::Overflow, "overflow in " + std::string(where) + ": the date is out of range");
    return DateTime{days};
}

// ---- dates read from text ----

namespace {

// Separators are dropped and do not become tokens, so the second pass sees only the order of
// numbers, words and colons. Words are already in lower case.
struct DateToken {
    enum Kind { Number, Word, Colon } kind;
    std::string text;
};

// Accepts any beginning of a month name from three letters on, such as "sep" or "sept"; no two
// months share their first three. The word must be in lower case, and 0 means no month.
int monthOfName(const std::string& word) {
    static const char* const kMonths[] = {"january",   "february", "march",    "april",
                                          "may",       "june",     "july",     "august",
                                          "september", "october",  "november", "december"};
    if (word.size() < 3) return 0;
    for (int m = 0; m < 12; ++m) {
        const std::string name = kMonths[m];
        if (word.size() <= name.size() && name.compare(0, word.size(), word) == 0) return m + 1;
    }
    return 0;
}

// Only one or two digits are moved into a century: "29" is 2029 and "30" is 1930, while "0029"
// stays 29. The tokens have at most four digits, so stoi cannot overflow.
int fullYear(const std::string& digits) {
    const int year = std::stoi(digits);
    if (digits.size() <= 2) return year < 30 ? 2000 + year : 1900 + year;
    return year;
}

}  // namespace

// Works in two passes: the text is cut into tokens, then these are sorted into date numbers, a
// month name and a time. Whatever does not fit gives an empty result instead of an error, since
// callers use this to find out whether the text is a date at all.
std::optional<DateTime> dateFromText(std::string_view text) {
    std::vector<DateToken> tokens;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isdigit(c)) {
            size_t j = i;
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
            // Refuses longer runs, such as "20240305" or a plain day number, and so also keeps the
            // later stoi calls in range.
            if (j - i > 4) return std::nullopt;
            tokens.push_back({DateToken::Number, std::string(text.substr(i, j - i))});
            i = j;
        } else if (std::isalpha(c)) {
            size_t j = i;
            std::string word;
            while (j < text.size() && std::isalpha(static_cast<unsigned char>(text[j])))
                word.push_back(
                    static_cast<char>(std::tolower(static_cast<unsigned char>(text[j++]))));
            tokens.push_back({DateToken::Word, word});
            i = j;
        } else if (c == ':') {
            tokens.push_back({DateToken::Colon, ":"});
            ++i;
        } else if (c == '/' || c == '-' || c == '.' || c == ',' || isBlank(static_cast<char>(c))) {
            // All separators mean the same, so "1/2/2000", "1-2-2000" and "1 2 2000" read alike,
            // and a minus is not a sign.
            ++i;
        } else {
            return std::nullopt;
        }
    }
    std::vector<std::string> dateNumbers;
    int month = 0;
    bool numberBeforeMonth = false;
    // An hour of -1 means that no time has been seen. 0 would not do, because "0:00" is a time.
    int hour = -1, minute = 0, second = 0;
    int meridiem = 0;  // 1 AM, 2 PM
    for (size_t i = 0; i < tokens.size(); ++i) {
        const DateToken& t = tokens[i];
        if (t.kind == DateToken::Number && i + 1 < tokens.size() &&
            tokens[i + 1].kind == DateToken::Colon) {
            // Only one time is allowed, and its colon must be followed by a number.
            if (hour >= 0 || i + 2 >= tokens.size() || tokens[i + 2].kind != DateToken::Number)
                return std::nullopt;
            hour = std::stoi(t.text);
            minute = std::stoi(tokens[i + 2].text);
            // Moves to the minute token; the loop's own step then goes past it.
            i += 2;
            // Seconds are optional. A second colon without a number behind it is not consumed
            // here, and the last branch of the loop refuses the text.
            if (i + 2 < tokens.size() && tokens[i + 1].kind == DateToken::Colon &&
                tokens[i + 2].kind == DateToken::Number) {
                second = std::stoi(tokens[i + 2].text);
                i += 2;
            }
        } else if (t.kind == DateToken::Number) {
            if (month == 0 && dateNumbers.empty()) numberBeforeMonth = false;
            dateNumbers.push_back(t.text);
        } else if (t.kind == DateToken::Word) {
            // The AM or PM word must come after the time and may appear once.
            if ((t.text == "am" || t.text == "a") && hour >= 0 && meridiem == 0) {
                meridiem = 1;
            } else if ((t.text == "pm" || t.text == "p") && hour >= 0 && meridiem == 0) {
                meridiem = 2;
            } else if (const int m = monthOfName(t.text); m != 0 && month == 0 && hour < 0) {
                // Reached only for the first month name and only before a time, so "10:00 May" is
                // refused.
                month = m;
                // Tells "5 May 2000" from "May 5 2000", which matters when day and year are told
                // apart below.
                numberBeforeMonth = !dateNumbers.empty();
            } else {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    DateParts parts;
    bool hasDate = false;
    if (month != 0) {
        // A month name needs exactly a day and a year beside it; "May 2000" alone is not a date.
        if (dateNumbers.size() != 2) return std::nullopt;
        std::string dayText = dateNumbers[0], yearText = dateNumbers[1];
        // When the month came first, a number of more than two digits next to it is the year, as
        // in "May 2000 5".
        if (!numberBeforeMonth && dateNumbers[0].size() > 2) std::swap(dayText, yearText);
        parts.year = fullYear(yearText);
        parts.month = month;
        parts.day = std::stoi(dayText);
        hasDate = true;
    } else if (dateNumbers.size() == 3) {
        // A long first number is the year, so "2024-03-05" reads as year, month, day. Otherwise
        // the order is month, day, year.
        if (dateNumbers[0].size() > 2) {
            parts.year = fullYear(dateNumbers[0]);
            parts.month = std::stoi(dateNumbers[1]);
            parts.day = std::stoi(dateNumbers[2]);
        } else {
            parts.month = std::stoi(dateNumbers[0]);
            parts.day = std::stoi(dateNumbers[1]);
            parts.year = fullYear(dateNumbers[2]);
            // Swaps only when that gives a possible month: "25/12/2000" becomes December 25. When
            // both numbers are above 12 they stay as they are.
            if (parts.month > 12 && parts.day <= 12) std::swap(parts.month, parts.day);
        }
        hasDate = true;
    } else if (!dateNumbers.empty()) {
        // One or two numbers without a month name are not a date, so "5" or "1.5" is never read as
        // one.
        return std::nullopt;
    }
    // Refuses text that held neither a date nor a time, such as an empty text or one of separators
    // only.
    if (hour < 0 && !hasDate) return std::nullopt;
    if (hour >= 0) {
        if (meridiem != 0) {
            // With AM or PM the hour must be on the 12-hour clock. The remainder below then turns
            // 12 AM into 0, 12 PM into 12 and 3 PM into 15.
            if (hour < 1 || hour > 12) return std::nullopt;
            hour = hour % 12 + (meridiem == 2 ? 12 : 0);
        }
        parts.hour = hour;
        parts.minute = minute;
        parts.second = second;
    }
    // Nothing above limits the day, or the hour of a 24-hour time, so an error from dateTimeOf is
    // turned into the same empty result as other unreadable text.
    try {
        return dateTimeOf(parts);
    } catch (const EngineError&) {
        return std::nullopt;
    }
}

// ---- text forms ----

std::string vbaNumberText(double value, int significantDigits) {
    // Also catches negative zero, which the format below would print with a minus sign.
    if (value == 0) return "0";
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char text[64];
    // The G format drops trailing zeros and changes to an exponent when the number needs more
    // digits than allowed: with 15 digits, 0.1 prints as 0.1 and 1000000000000000 as 1E+15.
    std::snprintf(text, sizeof text, "%.*G", significantDigits, value);
    return text;
}

std::string vbaDateText(DateTime value) {
    const DateParts p = datePartsOf(value);
    char text[64];
    std::string out;
    // True for times within a day of day 0 on either side, since trunc cuts toward zero.
    const bool onlyTime = std::trunc(value.days) == 0;
    // The date is left out only when there is a time to show instead. Midnight of day 0 still
    // prints its date, so the result is never empty.
    if (!onlyTime || !hasTime(value)) {
        std::snprintf(text, sizeof text, "%d/%d/%04d", p.month, p.day, p.year);
        out = text;
    }
    if (hasTime(value)) {
        // On the 12-hour clock, hours 0 and 12 both print as 12, and 13 prints as 1 with PM.
        std::snprintf(text, sizeof text, "%d:%02d:%02d %s", p.hour % 12 == 0 ? 12 : p.hour % 12,
                      p.minute, p.second, p.hour < 12 ? "AM" : "PM");
        if (!out.empty()) out += ' ';
        out += text;
    }
    return out;
}

std::string vbaText(const Value& value, std::string_view where) {
    switch (value.kind()) {
        case Value::Kind::Null:
            // No error for Null: a caller that must refuse it, such as CStr, has to check before
            // calling.
            return "";
        case Value::Kind::Boolean:
            return value.asBoolean() ? "True" : "False";
        case Value::Kind::Byte:
        case Value::Kind::Integer:
        case Value::Kind::Long:
        case Value::Kind::Currency:
            return textOf(value);
        case Value::Kind::Single:
            // Seven digits suit a float. With the 15 used for Double, a Single of 0.1 would show
            // its rounding as 0.100000001490116.
            return vbaNumberText(value.asSingle(), 7);
        case Value::Kind::Double:
            return vbaNumberText(value.asDouble(), 15);
        case Value::Kind::Date:
            return vbaDateText(value.asDate());
        case Value::Kind::Text:
            return value.asText();
        case Value::Kind::Guid:
            return textOfGuid(value.asGuid());
        case Value::Kind::Binary:
            break;
    }
    fail(err::TypeMismatch,
         "type mismatch in " + std::string(where) + ": binary data has no text form");
}

// ---- text comparison ----

namespace {

// ASCII characters have the same bytes in UTF-8 and in code page 1252, so such a text can be
// compared without converting it.
bool isAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}


}  // namespace

namespace {

// Bytes whose sort key part is one primary weight and no diacritic: a text made only of them has
// the key "primaries, then 0", which compareSimple walks without building it.
const std::array<bool, 256>& simpleBytes() {
    // Built once, on the first call, and shared after that.
    static const std::array<bool, 256> simple = [] {
        std::array<bool, 256> out{};
        for (int b = 0; b < 256; ++b) {
            const TextSortWeight& w = kGeneralTextSort[static_cast<size_t>(b)];
            // Bytes from 0x80 up are left out because in UTF-8 they are pieces of a character, so
            // their own entry in the table does not apply.
            out[static_cast<size_t>(b)] =
                b < 0x80 && w.primary[1] == 0 && (w.slots == 0 || w.diacritic == 2);
        }
        return out;
    }();
    return simple;
}

// An empty result means undecided, not equal: a byte outside the simple set was met, and the
// caller must do the full comparison.
std::optional<int> compareSimple(std::string_view a, std::string_view b) {
    const auto& simple = simpleBytes();
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
        // Must come before the weights are looked at, because the first weight alone does not
        // describe a byte that is not simple.
        if (!simple[x] || !simple[y]) return std::nullopt;
        // Weights are compared, not bytes, so different characters with the same weight count as
        // equal. The first difference decides, and the bytes after it are not examined.
        const uint8_t wx = kGeneralTextSort[x].primary[0], wy = kGeneralTextSort[y].primary[0];
        if (wx != wy) return wx < wy ? -1 : 1;
    }
    // At most one of the two loops runs, over the rest of the longer text. A byte there that is
    // not simple could change the key, so the result is left open.
    for (size_t i = n; i < a.size(); ++i) {
        if (!simple[static_cast<uint8_t>(a[i])]) return std::nullopt;
    }
    for (size_t i = n; i < b.size(); ++i) {
        if (!simple[static_cast<uint8_t>(b[i])]) return std::nullopt;
    }
    // Equal weights so far: the shorter key (its terminating 0 at most equal to the longer one's
    // next weight, and then a proper prefix) comes first.
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace

std::string comparedTextBytes(std::string_view utf8) {
    const CodePage& page = CodePage::get(1252);
    try {
        // Converting the text in one go is the usual way; the slower way by characters is used
        // only when a character has no place in the code page.
        return page.encode(utf8);
    } catch (const EngineError&) {
        std::string out;
        for (char32_t c : decodeUtf8(utf8)) {
            try {
                out += page.encode(encodeUtf8(std::u32string(1, c)));
            } catch (const EngineError&) {
                // Each character that cannot be converted gets this same byte, so two of them do
                // not differ in a comparison.
                out += '\xFF';
            }
        }
        return out;
    }
}

// Tries the cheapest way first: the walk over weights, then the full comparison without
// conversion, then with it. All three have to agree on the order, since one sort can use them side
// by side.
int compareTextValues(std::string_view a, std::string_view b) {
    if (const auto simple = compareSimple(a, b)) return *simple;
    if (isAscii(a) && isAscii(b)) return compareText(a, b);
    return compareText(comparedTextBytes(a), comparedTextBytes(b));
}

// ---- UTF-8 and case ----

std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The high bits of the first byte give the length: 110 means two bytes, 1110 three and
        // 11110 four. A length of 0 marks a byte that cannot start a character.
        int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        char32_t code = length == 1   ? c
                        : length == 2 ? c & 0x1F
                        : length == 3 ? c & 0x0F
                                      : c & 0x07;
        // A sequence cut off by the end of the text is invalid, which also keeps the loop below
        // from reading past the end.
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            // Each following byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid) {
            // A bad byte is kept as the character with its own value, and reading goes on at the
            // next byte. Decoding therefore never fails; a lone E9 becomes U+00E9.
            out.push_back(c);
            ++i;
        } else {
            out.push_back(code);
            i += length;
        }
    }
    return out;
}

std::string encodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // Four bits go into the first byte and six into each of the others: U+20AC becomes E2
            // 82 AC.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Maps one character to one character for ASCII, Latin-1 and the range up to U+017E. Everything
// else comes back unchanged.
char32_t foldCase(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0xC0) return c;
    // The capitals from C0 to DE lie 32 below their small letters, but D7 among them is the
    // multiplication sign and has no case.
    if (c <= 0xDE) return c == 0xD7 ? c : c + 32;
    // The small form of this letter lies back in Latin-1, outside the pair pattern of its
    // neighbours.
    if (c == 0x178) return 0xFF;
    // In these ranges the even code is taken as the capital and the next odd one as the small
    // letter, so setting the low bit folds 0x100 to 0x101 and leaves 0x101 alone.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
    // Here the pairs are shifted by one and the capital is odd: 0x139 becomes 0x13A.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    return c;
}

// The reverse of foldCase over the same ranges, so a change to one of them usually needs the
// matching change in the other.
char32_t upperCase(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c < 0xE0) return c;
    // F7 is the division sign and stays as it is. DF lies below this range and is unchanged too,
    // since its capital form is not a single Latin-1 letter.
    if (c <= 0xFE) return c == 0xF7 ? c : c - 32;
    if (c == 0xFF) return 0x178;
    // Clearing the low bit goes from the small letter to its capital, 0x101 to 0x100; a capital
    // already has that bit clear.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c & ~char32_t{1};
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    return c;
}

}  // namespace tabrook::sql

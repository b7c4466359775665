// Reading a typed text into a field's type, strictly: the whole text must be one value.
#include "engine/value/value_from_text.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/value/date_time.h"
#include "engine/value/decimal_text.h"
#include "engine/value/engine_error.h"

namespace tabrook {

namespace {

// Turns trimmed text into a Value of a field's type, with one strict reader per family of types.
// valueFromText picks the reader; a reader returns an empty optional when the text does not fit,
// and the numeric ones also set a shared outOfRange flag. Each failure ends in
// throwConversionFailed, which quotes the untrimmed text. Dates are tried first as a spelled-out
// layout and then as a plain number of days.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Only a is folded to lower case, so b must already be lower case, as the literals passed here
// are. The cast to unsigned char is needed because tolower is undefined for negative char values.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    }
    return true;
}

// Returns 0 to 15, or -1 for anything that is not a hex digit; callers must test for -1 before
// combining two digits into a byte.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<bool> booleanFromText(std::string_view text) {
    for (auto word : {"true", "yes", "on"}) {
        if (equalsNoCase(text, word)) return true;
    }
    for (auto word : {"false", "no", "off"}) {
        if (equalsNoCase(text, word)) return false;
    }
    // A number counts as false when parseDecimal leaves it no digits, so the test needs neither
    // the sign nor the exponent.
    if (auto number = parseDecimal(text)) return !number->digits.empty();
    return std::nullopt;
}

// A float or double: a decimal number, or inf / infinity / nan with an optional sign.
// Sets outOfRange for a number too large for T.
template <typename T>
std::optional<T> floatingFromText(std::string_view text, bool& outOfRange) {
    std::string_view word = text;
    const bool negative = !word.empty() && word.front() == '-';
    // The sign is dropped only from word, for the comparisons below; parseDecimal still gets the
    // full text with its sign.
    if (!word.empty() && (word.front() == '-' || word.front() == '+')) word.remove_prefix(1);
    if (equalsNoCase(word, "inf") || equalsNoCase(word, "infinity")) {
        return negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    }
    if (equalsNoCase(word, "nan")) return std::numeric_limits<T>::quiet_NaN();
    const auto number = parseDecimal(text);
    if (!number) return std::nullopt;
    std::optional<T> value;
    if constexpr (sizeof(T) == sizeof(float)) {
        value = decimalToFloat(*number);
    } else {
        value = decimalToDouble(*number);
    }
    // Reached only once the text has parsed as a number, so an empty value here means its size did
    // not fit, while unreadable text returned earlier with the flag untouched.
    outOfRange = !value;
    return value;
}

// Reads fixed-width or bounded runs of digits and single characters from a date text.
struct DateCursor {
    std::string_view text;
    std::size_t at = 0;

    // Stops at maxDigits even if more digits follow, leaving them for the next step to reject: in
    // "20245-01-01" the year takes 2024 and the literal '-' then fails on the 5. Digits already
    // taken stay consumed on failure, so a caller that wants another layout must start with a new
    // cursor.
    bool number(std::size_t minDigits, std::size_t maxDigits, int& value) {
        std::size_t count = 0;
        value = 0;
        while (count < maxDigits && at < text.size() && text[at] >= '0' && text[at] <= '9') {
            value = value * 10 + (text[at++] - '0');
            ++count;
        }
        return count >= minDigits;
    }
    bool literal(char c) {
        if (at >= text.size() || text[at] != c) return false;
        ++at;
        return true;
    }
    bool atEnd() const { return at == text.size(); }
};

// Checks only the layout: "2024-13-45" is read with month 13 and day 45, because no range is
// tested here.
bool readDate(DateCursor& c, DateParts& p) {
    return c.number(4, 4, p.year) && c.literal('-') && c.number(1, 2, p.month) && c.literal('-') &&
           c.number(1, 2, p.day);
}

bool readTime(DateCursor& c, DateParts& p) {
    if (!(c.number(1, 2, p.hour) && c.literal(':') && c.number(2, 2, p.minute))) return false;
    p.second = 0;
    // Seconds may be missing only if the text ends after the minutes; "9:05" gives second 0, while
    // "9:05 " or "9:05:7" fails.
    return c.atEnd() || (c.literal(':') && c.number(2, 2, p.second));
}

// The date and time a text spells out, if it has one of the accepted layouts.
std::optional<DateParts> datePartsFromText(std::string_view text) {
    DateParts parts;
    DateCursor c{text};
    if (readDate(c, parts)) {
        if (c.atEnd()) return parts;
        if (c.literal('T') || c.literal('t')) {
            if (readTime(c, parts) && c.atEnd()) return parts;
            // Once a full date has been read, a bad remainder fails at once and the time-only
            // layout is not tried.
            return std::nullopt;
        }
        if (!c.literal(' ')) return std::nullopt;
        while (c.literal(' ')) {
        }
        if (readTime(c, parts) && c.atEnd()) return parts;
        return std::nullopt;
    }
    // The failed date attempt may have left traces: for "12:30" it stored 12 as the year and moved
    // the cursor to the colon. Both must be reset before the text is read as a time alone.
    parts = DateParts{};
    c = DateCursor{text};
    if (readTime(c, parts) && c.atEnd()) return parts;
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> binaryFromText(std::string_view text) {
    std::string hex;
    for (char ch : text) {
        if (!isBlank(ch)) hex.push_back(ch);
    }
    std::string_view digits = hex;
    // Blanks are already gone, so the prefix is found even when blanks stood before or inside it.
    // A bare "0x" leaves no digits and yields an empty byte vector, not a failure.
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
    }
    if (digits.size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(digits.size() / 2);
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int high = hexValue(digits[i]), low = hexValue(digits[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::optional<Guid> guidFromText(std::string_view text) {
    if (!text.empty() && text.front() == '{') {
        // The size test rejects a lone "{", for which size() - 2 would wrap around.
        if (text.size() < 2 || text.back() != '}') return std::nullopt;
        text = text.substr(1, text.size() - 2);
    }
    // With exactly 36 characters and four dashes at fixed places, 32 hex digits remain. They fill
    // the 16 bytes exactly, and reading text[i + 1] stays in bounds.
    if (text.size() != 36) return std::nullopt;
    uint8_t shown[16];  // bytes in the order the text shows them
    std::size_t n = 0;
    for (std::size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i++] != '-') return std::nullopt;
            continue;
        }
        const int high = hexValue(text[i]), low = hexValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        shown[n++] = static_cast<uint8_t>(high * 16 + low);
        i += 2;
    }
    // Data1, Data2 and Data3 are stored little-endian; the last 8 bytes as shown.
    static const int storedFrom[] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    Guid guid;
    // A text starting 00112233 is therefore stored as 33 22 11 00.
    for (int i = 0; i < 16; ++i) guid.bytes[i] = shown[storedFrom[i]];
    return guid;
}

// A whole number or currency amount: `scale` decimal places, rounded half to even, in [low, high].
std::optional<int64_t> scaledFromText(std::string_view text, int scale, int64_t low, int64_t high,
                                      bool& outOfRange) {
    const auto number = parseDecimal(text);
    if (!number) return std::nullopt;
    const auto scaled = roundDecimal(*number, scale);
    // The limits apply after rounding: for a Byte, 255.5 rounds to 256 and is out of range, while
    // 254.5 rounds to 254 and passes. The number is still returned when it misses the limits, so
    // callers must test the flag as well as the optional.
    outOfRange = !scaled || *scaled < low || *scaled > high;
    return scaled;
}

}  // namespace

void throwConversionFailed(std::string_view text, DataType type, std::string_view fieldName,
                           bool outOfRange) {
    constexpr std::size_t shownLength = 60;
    std::string shown(text.substr(0, shownLength));
    if (text.size() > shownLength) shown += "...";
    throw EngineError(err::ConversionFailed, "cannot convert \"" + shown + "\" to " +
                                                 dataTypeName(type) + " for field \"" +
                                                 std::string(fieldName) + "\"" +
                                                 (outOfRange ? ": out of range" : ""));
}

Value valueFromText(std::string_view original, DataType type, std::string_view fieldName) {
    // Must come before the trim, so that text fields keep their outer blanks and blank text does
    // not become Null.
    if (type == DataType::Text || type == DataType::Memo) return Value::text(std::string(original));
    const std::string_view text = trimBlanks(original);
    if (text.empty()) return Value{};

    bool outOfRange = false;
    switch (type) {
        case DataType::Boolean:
            if (auto b = booleanFromText(text)) return Value::boolean(*b);
            break;
        case DataType::Byte:
            if (auto n = scaledFromText(text, 0, 0, 255, outOfRange); n && !outOfRange) {
                return Value::byte(static_cast<uint8_t>(*n));
            }
            break;
        case DataType::Integer:
            if (auto n = scaledFromText(text, 0, -32768, 32767, outOfRange); n && !outOfRange) {
                return Value::integer(static_cast<int16_t>(*n));
            }
            break;
        case DataType::Long:
            if (auto n = scaledFromText(text, 0, INT32_MIN, INT32_MAX, outOfRange); n && !outOfRange) {
                return Value::longInt(static_cast<int32_t>(*n));
            }
            break;
        case DataType::Currency:
            // Four decimal places are kept in the integer: 12.34567 becomes 123457.
            if (auto n = scaledFromText(text, 4, INT64_MIN, INT64_MAX, outOfRange); n && !outOfRange) {
                return Value::currency(Currency{*n});
            }
            break;
        case DataType::Single:
            if (auto f = floatingFromText<float>(text, outOfRange)) return Value::single(*f);
            break;
        case DataType::Double:
            if (auto d = floatingFromText<double>(text, outOfRange)) return Value::dbl(*d);
            break;
        case DataType::Date:
            if (auto parts = datePartsFromText(text)) {
                try {
                    return Value::date(dateTimeOf(*parts));
                } catch (const EngineError&) {
                    // Replaces the date error with one that names the field and the text. A text
                    // with a valid date layout never falls through to the day count.
                    throwConversionFailed(original, type, fieldName);
                }
            }
            if (auto d = floatingFromText<double>(text, outOfRange)) return Value::date(DateTime{*d});
            break;
        case DataType::Binary:
        case DataType::LongBinary:
            if (auto bytes = binaryFromText(text)) return Value::binary(std::move(*bytes));
            break;
        case DataType::Guid:
            if (auto guid = guidFromText(text)) return Value::guid(*guid);
            break;
        case DataType::Text:
        case DataType::Memo: break;
    }
    // Each case that breaks out of the switch ends here; the function is declared noreturn, so no
    // return value is needed after it.
    throwConversionFailed(original, type, fieldName, outOfRange);
}

}  // namespace tabrook

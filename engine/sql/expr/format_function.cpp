// Format(value [, format]): the named formats ("Currency", "Short Date", "Yes/No", ...) and user
// patterns for numbers, dates and text (@ & < >). Without a format it gives CStr's text.
#include <strings.h>
#include <cctype>
#include <cstring>
#include <string>

#include "engine/sql/expr/expr_values.h"
#include "engine/sql/expr/format_patterns.h"
#include "engine/sql/expr/function_families.h"
#include "engine/value/date_time.h"

namespace tabrook::sql {

namespace {

using Args = std::span<const Value>;

// One named format. The pattern is empty for GeneralNumber and GeneralDate, whose text comes from
// vbaNumberText and vbaDateText instead.
struct NamedFormat {
    const char* name;
    enum Kind { Number, Date, Truth, GeneralNumber, GeneralDate } kind;
    const char* pattern;  // number or date pattern; for Truth "true text/false text"
};

const NamedFormat kNamedFormats[] = {
    {"General Number", NamedFormat::GeneralNumber, ""},
    {"Currency", NamedFormat::Number, "$#,##0.00;($#,##0.00)"},
    {"Fixed", NamedFormat::Number, "0.00"},
    {"Standard", NamedFormat::Number, "#,##0.00"},
    {"Percent", NamedFormat::Number, "0.00%"},
    {"Scientific", NamedFormat::Number, "0.00E+00"},
    {"Yes/No", NamedFormat::Truth, "Yes/No"},
    {"True/False", NamedFormat::Truth, "True/False"},
    {"On/Off", NamedFormat::Truth, "On/Off"},
    {"General Date", NamedFormat::GeneralDate, ""},
    {"Long Date", NamedFormat::Date, "dddd, mmmm d, yyyy"},
    {"Medium Date", NamedFormat::Date, "dd-mmm-yy"},
    {"Short Date", NamedFormat::Date, "m/d/yyyy"},
    {"Long Time", NamedFormat::Date, "h:nn:ss AM/PM"},
    {"Medium Time", NamedFormat::Date, "hh:nn AM/PM"},
    {"Short Time", NamedFormat::Date, "hh:nn"},
};

// A value read as a number for a number format; nullopt for text that is not one.
std::optional<double> numberFor(const Value& v) {
    // Text goes through numberFromWholeText because numberOf raises 13 for text that is no number,
    // while here nullopt lets format() fall back to the plain text. A Date counts as a number kind
    // and gives its day count.
    if (v.kind() == Value::Kind::Text) return numberFromWholeText(v.asText());
    if (!isNumberKind(v.kind())) return std::nullopt;
    return numberOf(v, "Format");
}

std::optional<DateTime> dateFor(const Value& v) {
    if (v.kind() == Value::Kind::Date) return v.asDate();
    if (v.kind() == Value::Kind::Text) return dateFromText(v.asText());
    if (!isNumberKind(v.kind())) return std::nullopt;
    const double days = numberOf(v, "Format");
    // A number outside the valid dates gives nullopt, so format() shows it as CStr text instead of
    // as a date.
    if (!isDateInRange(DateTime{days})) return std::nullopt;
    return DateTime{days};
}

// One date letter outside quotes and not behind a backslash is enough. In a pattern such as \d the
// backslash skips the d, so it does not count.
bool isDatePattern(std::string_view pattern) {
    bool quoted = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[i])));
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '\\')
            ++i;
        else if (!quoted && std::strchr("dmyhnswqc", c) != nullptr)
            return true;
    }
    return false;
}

// Text patterns: @ a character or a blank, & a character or nothing, < lower case, > upper case.
std::string formatText(const std::string& text, std::string_view pattern) {
    std::u32string chars = decodeUtf8(text);
    int placeholders = 0;
    // Counting bytes agrees with the code points walked below, since no byte of a multi-byte UTF-8
    // character equals @ or &.
    for (char c : pattern) placeholders += c == '@' || c == '&';
    bool lower = pattern.find('<') != std::string_view::npos;
    bool upper = pattern.find('>') != std::string_view::npos;
    // Lower case wins if the pattern holds both < and >. The mapping is one code point to one, so
    // the length stays the same.
    for (char32_t& c : chars) c = lower ? foldCase(c) : upper ? upperCase(c) : c;
    // Without placeholders the whole text comes first and the pattern's other characters follow:
    // "abc" with ">!" gives "ABC!".
    if (placeholders == 0) {
        std::string rest;
        for (char c : pattern) {
            if (c != '<' && c != '>') rest += c;
        }
        return encodeUtf8(chars) + rest;
    }
    // Placeholders fill from the right; surplus characters go to the leftmost one.
    std::u32string out;
    int remaining = static_cast<int>(chars.size());
    int seen = 0;
    std::u32string patternChars = decodeUtf8(pattern);
    // One slot for each pattern position, so that the slots can be filled from the right and then
    // written out from the left.
    std::vector<std::u32string> pieces(patternChars.size());
    for (int i = static_cast<int>(patternChars.size()) - 1; i >= 0; --i) {
        const char32_t p = patternChars[static_cast<size_t>(i)];
        if (p != '@' && p != '&') continue;
        ++seen;
        // The last placeholder reached, the leftmost, takes all that remains. "abcde" with "@@-@@"
        // places e, d and c, then "ab" here, giving "abc-de". "ab" with "@@@@" runs out earlier
        // and gets two leading blanks; with "&&&&" it gets none.
        if (seen == placeholders && remaining > 0) {
            pieces[static_cast<size_t>(i)] = chars.substr(0, static_cast<size_t>(remaining));
        } else if (remaining > 0) {
            pieces[static_cast<size_t>(i)] = chars.substr(static_cast<size_t>(--remaining), 1);
        } else if (p == '@') {
            pieces[static_cast<size_t>(i)].assign(1, U' ');
        }
    }
    for (size_t i = 0; i < patternChars.size(); ++i) {
        const char32_t p = patternChars[i];
        if (p == '@' || p == '&')
            out += pieces[i];
        else if (p != '<' && p != '>')
            out += p;
    }
    return encodeUtf8(out);
}

Value format(Args a, const EvalContext&) {
    const Value& v = a[0];
    // Null stays Null whatever the format is, and is not turned into an empty text.
    if (v.isNull()) return Value();
    // A missing or Null format counts as empty and gives the CStr text. The format argument may be
    // of another kind, as vbaText turns it into text first.
    const std::string pattern = a.size() > 1 && !a[1].isNull() ? vbaText(a[1], "Format") : "";
    if (pattern.empty()) return Value::text(vbaText(v, "Format"));
    for (const NamedFormat& named : kNamedFormats) {
        if (strcasecmp(named.name, pattern.c_str()) != 0) continue;
        switch (named.kind) {
            case NamedFormat::GeneralNumber:
                if (auto n = numberFor(v)) return Value::text(vbaNumberText(*n, 15));
                break;
            case NamedFormat::Number:
                if (auto n = numberFor(v)) return Value::text(formatNumber(*n, named.pattern));
                break;
            case NamedFormat::Truth:
                if (auto n = numberFor(v)) {
                    const std::string_view words = named.pattern;
                    const size_t slash = words.find('/');
                    // Any nonzero number picks the word before the slash, so True (-1) and 5 both
                    // give "Yes" under "Yes/No".
                    return Value::text(
                        std::string(*n != 0 ? words.substr(0, slash) : words.substr(slash + 1)));
                }
                break;
            case NamedFormat::GeneralDate:
                if (auto d = dateFor(v)) return Value::text(vbaDateText(*d));
                break;
            case NamedFormat::Date:
                if (auto d = dateFor(v)) return Value::text(formatDate(*d, named.pattern));
                break;
        }
        // Reached when the value cannot be read as the named format needs: "abc" with "Currency"
        // stays "abc". Returning here also keeps a matched name from being read as a pattern,
        // where the d in "Fixed" would count as a day.
        return Value::text(vbaText(v, "Format"));
    }
    // Tested before numbers and dates, so the text "12345" with "@@@-@@" is filled in as
    // characters and gives "123-45". Values of other kinds skip this step even if the pattern has
    // these signs.
    if (v.kind() == Value::Kind::Text && pattern.find_first_of("@&<>") != std::string::npos)
        return Value::text(formatText(v.asText(), pattern));
    // A digit placeholder in the first section outweighs date letters, so the pattern is for
    // numbers even if it also holds an unquoted d. Patterns with neither also go to formatNumber;
    // only date letters without such a placeholder lead to the date branch.
    if (hasDigitPlaceholder(formatSections(pattern)[0]) || !isDatePattern(pattern)) {
        if (auto n = numberFor(v)) return Value::text(formatNumber(*n, pattern));
        return Value::text(vbaText(v, "Format"));
    }
    if (auto d = dateFor(v)) return Value::text(formatDate(*d, pattern));
    return Value::text(vbaText(v, "Format"));
}

const FunctionInfo kFormatFunctions[] = {
    {"Format", 1, 2, fixedType<DataType::Text>, format},
};

}  // namespace

// The span points into the constant array above, so it stays valid for the whole run and callers
// own nothing.
std::span<const FunctionInfo> formatFunctions() {
    return kFormatFunctions;
}

}  // namespace tabrook::sql

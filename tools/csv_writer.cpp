// CSV cells of export and sql (see csv_writer.h).
#include "tools/csv_writer.h"

#include "engine/value/date_time.h"
#include "engine/value/text_form.h"
#include "tools/cli.h"

namespace tabrook::cli {
namespace {

// Formats values as CSV text on a stream. A cell's kind decides whether it is quoted, and dates
// first pass through a strftime-like pattern whose numbers are padded with zeros. Quoting doubles
// inner quotes, which is the form CsvReader undoes when it reads a cell.
void appendPadded(std::string& out, int value, size_t width) {
    std::string digits = std::to_string(value);
    if (digits.size() < width) out.append(width - digits.size(), '0');
    out += digits;
}

}  // namespace

void writeQuoted(std::ostream& out, const std::string& text) {
    out << '"';
    for (char c : text) {
        if (c == '"') out << '"';
        out << c;
    }
    out << '"';
}

std::string formatDate(DateTime date, const std::string& pattern) {
    const DateParts p = datePartsOf(date);
    std::string text;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A "%" at the very end of the pattern has no code after it and is copied as it is.
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            text += pattern[i];
            continue;
        }
        // The index moves on to the code letter, so the loop resumes after it: "%d.%m" for 5 March
        // gives "05.03".
        switch (pattern[++i]) {
            case 'Y': appendPadded(text, p.year, 4); break;
            case 'm': appendPadded(text, p.month, 2); break;
            case 'd': appendPadded(text, p.day, 2); break;
            case 'H': appendPadded(text, p.hour, 2); break;
            case 'M': appendPadded(text, p.minute, 2); break;
            case 'S': appendPadded(text, p.second, 2); break;
            case '%': text += '%'; break;
            default: throw UsageError(std::string("unknown date format code %") + pattern[i]);
        }
    }
    return text;
}

void writeCsvCell(std::ostream& out, const Value& value, const std::string& dateFormat) {
    switch (value.kind()) {
        // Nothing is written, not even quotes; an empty Text goes through writeQuoted and becomes
        // "", which keeps the two apart.
        case Value::Kind::Null: return;
        case Value::Kind::Text:
        case Value::Kind::Guid: writeQuoted(out, textOf(value)); return;
        // The quotes also protect a pattern that contains commas.
        case Value::Kind::Date: writeQuoted(out, formatDate(value.asDate(), dateFormat)); return;
        case Value::Kind::Binary:
            if (value.asBinary().empty()) {
                out << "\"\"";  // empty data, told apart from Null
                return;
            }
            out << textOf(value);
            return;
        default: out << textOf(value); return;
    }
}

void writeCsvName(std::ostream& out, const std::string& name, char delimiter) {
    // The delimiter is added to the set of characters that force quotes, so with ";" a name
    // holding a comma stays bare.
    if (name.find_first_of(std::string("\"\r\n") + delimiter) != std::string::npos)
        writeQuoted(out, name);
    else
        out << name;
}

}  // namespace tabrook::cli

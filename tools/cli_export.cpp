// tabrook-cli export: a table's rows as CSV (or another delimiter) or as JSON lines.
#include <cmath>

#include "engine/dao/dao.h"
#include "engine/value/date_time.h"
#include "engine/value/text_form.h"
#include "tools/cli.h"
#include "tools/progress_bar.h"

namespace tabrook::cli {
namespace {

struct ExportFormat {
    char delimiter = ',';
    bool header = true;
    bool json = false;
    std::string dateFormat = "%Y-%m-%d %H:%M:%S";
};

void writeQuoted(std::ostream& out, const std::string& text) {
    out << '"';
    for (char c : text) {
        if (c == '"') out << '"';
        out << c;
    }
    out << '"';
}

void appendPadded(std::string& out, int value, size_t width) {
    std::string digits = std::to_string(value);
    if (digits.size() < width) out.append(width - digits.size(), '0');
    out += digits;
}

// A date by a pattern of %Y %m %d %H %M %S and %%; other characters are copied.
std::string formatDate(DateTime date, const std::string& pattern) {
    const DateParts p = datePartsOf(date);
    std::string text;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            text += pattern[i];
            continue;
        }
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

void writeCsvCell(std::ostream& out, const Value& value, const ExportFormat& format) {
    switch (value.kind()) {
        case Value::Kind::Null: return;
        case Value::Kind::Text:
        case Value::Kind::Guid: writeQuoted(out, textOf(value)); return;
        case Value::Kind::Date: writeQuoted(out, formatDate(value.asDate(), format.dateFormat)); return;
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

void writeJsonString(std::ostream& out, const std::string& text) {
    static const char* const hex = "0123456789abcdef";
    out << '"';
    for (unsigned char c : text) {
        switch (c) {
            case '"': out << "\\\""; break;
            case '\\': out << "\\\\"; break;
            case '\n': out << "\\n"; break;
            case '\r': out << "\\r"; break;
            case '\t': out << "\\t"; break;
            default:
                if (c < 0x20)
                    out << "\\u00" << hex[c >> 4] << hex[c & 15];
                else
                    out << static_cast<char>(c);
        }
    }
    out << '"';
}

bool finite(const Value& value) {
    if (value.kind() == Value::Kind::Single) return std::isfinite(value.asSingle());
    if (value.kind() == Value::Kind::Double) return std::isfinite(value.asDouble());
    return true;
}

void writeJsonValue(std::ostream& out, const Value& value, const ExportFormat& format) {
    switch (value.kind()) {
        case Value::Kind::Null: out << "null"; return;
        case Value::Kind::Boolean: out << (value.asBoolean() ? "true" : "false"); return;
        case Value::Kind::Text:
        case Value::Kind::Guid:
        case Value::Kind::Binary: writeJsonString(out, textOf(value)); return;
        case Value::Kind::Date: writeJsonString(out, formatDate(value.asDate(), format.dateFormat)); return;
        default:
            if (finite(value))
                out << textOf(value);
            else
                writeJsonString(out, textOf(value));
            return;
    }
}

char delimiterOf(const std::string& text) {
    if (text == "tab" || text == "\\t" || text == "\t") return '\t';
    if (text.size() != 1 || text == "\"" || text == "\n" || text == "\r")
        throw UsageError("the delimiter must be one character other than a quote or line end, or 'tab'");
    return text[0];
}

ExportFormat formatOf(const ParsedArgs& parsed) {
    ExportFormat format;
    format.delimiter = delimiterOf(parsed.value("--delimiter", ","));
    format.header = !parsed.has("--no-header");
    format.json = parsed.has("--json");
    format.dateFormat = parsed.value("--date-format", format.dateFormat);
    if (format.json && (parsed.has("--no-header") || !parsed.value("--delimiter").empty()))
        throw UsageError("--json takes neither --delimiter nor --no-header");
    return format;
}

}  // namespace

int runExport(const Args& args, std::ostream& out) {
    ParsedArgs parsed = parseArgs(args, {"--json", "--no-header", "--delimiter=", "--date-format="}, 2, 2);
    const ExportFormat format = formatOf(parsed);
    Database db = DBEngine::instance().OpenDatabase(parsed.positional[0], true, true);
    Recordset rs = db.OpenRecordset(parsed.positional[1], dbOpenSnapshot);
    Fields fields = rs.Fields();
    const int count = fields.Count();
    std::vector<Field> bound;
    for (int i = 0; i < count; ++i) bound.push_back(fields[i]);
    if (format.header && !format.json) {
        for (int i = 0; i < count; ++i) {
            if (i) out << format.delimiter;
            const std::string name = bound[i].Name();
            if (name.find_first_of(std::string("\"\r\n") + format.delimiter) != std::string::npos)
                writeQuoted(out, name);
            else
                out << name;
        }
        out << '\n';
    }
    ProgressBar progress("exporting " + parsed.positional[1], db.TableDefs()[parsed.positional[1]].RecordCount());
    for (; !rs.Eof(); rs.MoveNext(), progress.advance()) {
        if (format.json) out << '{';
        for (int i = 0; i < count; ++i) {
            if (format.json) {
                if (i) out << ", ";
                writeJsonString(out, bound[i].Name());
                out << ": ";
                writeJsonValue(out, bound[i].GetValue(), format);
            } else {
                if (i) out << format.delimiter;
                writeCsvCell(out, bound[i].GetValue(), format);
            }
        }
        out << (format.json ? "}\n" : "\n");
    }
    rs.Close();
    db.Close();
    return 0;
}

}  // namespace tabrook::cli

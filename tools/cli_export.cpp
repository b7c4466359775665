// tabrook-cli export: a table's rows as CSV (or another delimiter) or as JSON lines.
#include <cmath>

#include "engine/dao/dao.h"
#include "engine/value/text_form.h"
#include "tools/cli.h"
#include "tools/csv_writer.h"
#include "tools/progress_bar.h"

namespace tabrook::cli {
namespace {

// Writes a table's records to a stream as delimited text or as one JSON object a line. The options
// are first settled into an ExportFormat, so bad combinations are refused before the database is
// opened. runExport then binds the fields, writes the header if wanted, and walks a snapshot
// record by record, handing each value to the CSV writer or to writeJsonValue.
struct ExportFormat {
    char delimiter = ',';
    bool header = true;
    bool json = false;
    std::string dateFormat = kDefaultDateFormat;
};

void writeJsonString(std::ostream& out, const std::string& text) {
    static const char* const hex = "0123456789abcdef";
    out << '"';
    // The unsigned type matters: as signed chars, bytes from 0x80 up could be negative, pass the
    // test below 0x20 and index the hex table out of range.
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

// JSON has no number for infinity or NaN, so writeJsonValue quotes the values refused here.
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
    // A quote or line end would clash with the CSV quoting and record ends. The size test also
    // refuses an empty text.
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
    // Asks for the delimiter without a fallback, so that one given explicitly differs from the
    // default comma. An empty one has already been refused by delimiterOf above.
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
    // Each field is bound once; GetValue in the loop below then reads from the record the
    // recordset has moved to.
    for (int i = 0; i < count; ++i) bound.push_back(fields[i]);
    if (format.header && !format.json) {
        for (int i = 0; i < count; ++i) {
            if (i) out << format.delimiter;
            writeCsvName(out, bound[i].Name(), format.delimiter);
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
                writeCsvCell(out, bound[i].GetValue(), format.dateFormat);
            }
        }
        out << (format.json ? "}\n" : "\n");
    }
    rs.Close();
    db.Close();
    return 0;
}

}  // namespace tabrook::cli

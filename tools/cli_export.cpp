// tabrook-cli export: a table's rows as CSV.
#include "engine/dao/dao.h"
#include "engine/value/date_time.h"
#include "engine/value/text_form.h"
#include "tools/cli.h"

namespace tabrook::cli {
namespace {

void writeQuoted(std::ostream& out, const std::string& text) {
    out << '"';
    for (char c : text) {
        if (c == '"') out << '"';
        out << c;
    }
    out << '"';
}

char digit(int value) { return static_cast<char>('0' + value); }

void writeTwo(std::string& out, int value) {
    out += digit(value / 10);
    out += digit(value % 10);
}

// Dates always with their time, as YYYY-MM-DD HH:MM:SS.
std::string fullDateText(DateTime date) {
    const DateParts p = datePartsOf(date);
    std::string text = std::to_string(p.year);
    while (text.size() < 4) text.insert(text.begin(), '0');
    text += '-';
    writeTwo(text, p.month);
    text += '-';
    writeTwo(text, p.day);
    text += ' ';
    writeTwo(text, p.hour);
    text += ':';
    writeTwo(text, p.minute);
    text += ':';
    writeTwo(text, p.second);
    return text;
}

void writeCell(std::ostream& out, const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Null: return;
        case Value::Kind::Text:
        case Value::Kind::Guid: writeQuoted(out, textOf(value)); return;
        case Value::Kind::Date: writeQuoted(out, fullDateText(value.asDate())); return;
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

}  // namespace

int runExport(const Args& args, std::ostream& out) {
    ParsedArgs parsed = parseArgs(args, {}, 2, 2);
    Database db = DBEngine::instance().OpenDatabase(parsed.positional[0], true, true);
    Recordset rs = db.OpenRecordset(parsed.positional[1], dbOpenSnapshot);
    Fields fields = rs.Fields();
    const int count = fields.Count();
    for (int i = 0; i < count; ++i) {
        if (i) out << ',';
        out << fields[i].Name();
    }
    out << '\n';
    std::vector<Field> bound;
    for (int i = 0; i < count; ++i) bound.push_back(fields[i]);
    while (!rs.Eof()) {
        for (int i = 0; i < count; ++i) {
            if (i) out << ',';
            writeCell(out, bound[i].GetValue());
        }
        out << '\n';
        rs.MoveNext();
    }
    rs.Close();
    db.Close();
    return 0;
}

}  // namespace tabrook::cli

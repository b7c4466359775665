// tabrook-cli sql: runs one SQL statement on a database. A SELECT prints its rows as CSV (as
// export writes them), any other statement the number of rows it affected; --plan prints the
// plan the engine chooses for a SELECT instead of running it.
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

std::string two(int v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

void writeCell(std::ostream& out, const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Null:
            return;
        case Value::Kind::Text:
        case Value::Kind::Guid:
            writeQuoted(out, textOf(value));
            return;
        case Value::Kind::Date: {
            const DateParts p = datePartsOf(value.asDate());
            std::string year = std::to_string(p.year);
            writeQuoted(out, std::string(4 - std::min<size_t>(4, year.size()), '0') + year + "-" +
                                 two(p.month) + "-" + two(p.day) + " " + two(p.hour) + ":" +
                                 two(p.minute) + ":" + two(p.second));
            return;
        }
        case Value::Kind::Binary:
            if (value.asBinary().empty())
                out << "\"\"";
            else
                out << textOf(value);
            return;
        default:
            out << textOf(value);
            return;
    }
}

bool isQuery(const std::string& sql) {
    size_t i = sql.find_first_not_of(" \t\r\n(");
    if (i == std::string::npos) return false;
    std::string word;
    while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])))
        word += char(std::toupper(sql[i++]));
    return word == "SELECT" || word == "PARAMETERS" || word == "TRANSFORM";
}

}  // namespace

int runSql(const Args& args, std::ostream& out) {
    ParsedArgs parsed = parseArgs(args, {"--plan"}, 2, 2);
    const std::string& path = parsed.positional[0];
    const std::string& sql = parsed.positional[1];
    if (parsed.has("--plan")) {
        Database db = DBEngine::instance().OpenDatabase(path, true, true);
        out << db.ExplainQuery(sql);
        db.Close();
        return 0;
    }
    auto execute = [&] {
        Database db = DBEngine::instance().OpenDatabase(path, true, false);
        db.Execute(sql);
        out << db.RecordsAffected() << " rows affected\n";
        db.Close();
        return 0;
    };
    if (!isQuery(sql)) return execute();
    Database db = DBEngine::instance().OpenDatabase(path, true, true);
    Recordset rs(nullptr);
    try {
        rs = db.OpenRecordset(sql, dbOpenSnapshot);
    } catch (const EngineError& e) {
        if (e.number != 3219) throw;  // a SELECT ... INTO: an action
        db.Close();
        return execute();
    }
    Fields fields = rs.Fields();
    std::vector<Field> bound;
    for (int i = 0; i < fields.Count(); ++i) bound.push_back(fields[i]);
    for (size_t i = 0; i < bound.size(); ++i) {
        if (i) out << ',';
        const std::string name = bound[i].Name();
        if (name.find_first_of("\",\r\n") != std::string::npos)
            writeQuoted(out, name);
        else
            out << name;
    }
    out << '\n';
    for (; !rs.Eof(); rs.MoveNext()) {
        for (size_t i = 0; i < bound.size(); ++i) {
            if (i) out << ',';
            writeCell(out, bound[i].GetValue());
        }
        out << '\n';
    }
    rs.Close();
    db.Close();
    return 0;
}

}  // namespace tabrook::cli

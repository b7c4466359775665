// tabrook-cli sql: runs SQL statements on a database, one given on the command line or several
// from a file or standard input (-f). A SELECT prints its rows as CSV (as export writes them), any
// other statement the number of rows it affected; --plan prints the plan the engine chooses for a
// SELECT instead of running it. Each statement is a transaction of its own; the first error stops.
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "engine/dao/dao.h"
#include "tools/cli.h"
#include "tools/csv_writer.h"
#include "tools/sql_script.h"

namespace tabrook::cli {
namespace {

bool isQuery(const std::string& sql) {
    size_t i = sql.find_first_not_of(" \t\r\n(");
    if (i == std::string::npos) return false;
    std::string word;
    while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])))
        word += char(std::toupper(static_cast<unsigned char>(sql[i++])));
    return word == "SELECT" || word == "PARAMETERS" || word == "TRANSFORM";
}

void printRows(std::ostream& out, Recordset& rs) {
    Fields fields = rs.Fields();
    std::vector<Field> bound;
    for (int i = 0; i < fields.Count(); ++i) bound.push_back(fields[i]);
    for (size_t i = 0; i < bound.size(); ++i) {
        if (i) out << ',';
        writeCsvName(out, bound[i].Name());
    }
    out << '\n';
    for (; !rs.Eof(); rs.MoveNext()) {
        for (size_t i = 0; i < bound.size(); ++i) {
            if (i) out << ',';
            writeCsvCell(out, bound[i].GetValue());
        }
        out << '\n';
    }
    rs.Close();
}

void runStatement(std::ostream& out, Database& db, const std::string& sql) {
    if (isQuery(sql)) {
        try {
            Recordset rs = db.OpenRecordset(sql, dbOpenSnapshot);
            printRows(out, rs);
            return;
        } catch (const EngineError& e) {
            if (e.number != 3219) throw;  // a SELECT ... INTO: an action
        }
    }
    db.Execute(sql);
    out << db.RecordsAffected() << " rows affected\n";
}

std::string readScript(const std::string& source) {
    if (source == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
    std::ifstream in(source, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the SQL file " + source);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int runSql(const Args& args, std::ostream& out) {
    ParsedArgs parsed = parseArgs(args, {"--plan", "-f=", "--file="}, 1, 2);
    const std::string& path = parsed.positional[0];
    const std::string script = parsed.value("-f", parsed.value("--file"));
    if (script.empty() == (parsed.positional.size() == 1))
        throw UsageError("give either one SQL statement or -f FILE (or -f - for standard input)");

    std::vector<ScriptStatement> statements;
    if (script.empty())
        statements.push_back({parsed.positional[1], 1});
    else
        statements = splitStatements(readScript(script));

    bool onlyQueries = true;
    for (const auto& statement : statements) onlyQueries = onlyQueries && isQuery(statement.sql);
    const bool readOnly = parsed.has("--plan") || onlyQueries;
    Database db = DBEngine::instance().OpenDatabase(path, true, readOnly);
    for (const auto& statement : statements) {
        try {
            if (parsed.has("--plan"))
                out << db.ExplainQuery(statement.sql);
            else
                runStatement(out, db, statement.sql);
        } catch (const EngineError& e) {
            if (script.empty()) throw;
            throw EngineError(e.number, e.text + " (the statement on line " + std::to_string(statement.line) + " of " +
                                            (script == "-" ? std::string("standard input") : script) + ")");
        }
    }
    db.Close();
    return 0;
}

}  // namespace tabrook::cli

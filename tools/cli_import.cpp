// tabrook-cli import: CSV rows into a table, created when missing, all in one transaction: a bad
// value stops the import with its line and column, and nothing is imported then. The file is
// read twice (checked and typed, then stored), so its rows are never all held in memory.
#include <map>

#include "engine/dao/dao.h"
#include "tools/cli.h"
#include "tools/column_types.h"
#include "tools/csv_records.h"
#include "tools/progress_bar.h"

namespace tabrook::cli {
namespace {

// Loads a CSV file into a table in two passes over the same CsvRecords. The first pass counts the
// records and, unless types were given, lets each column's guess see its cells; the second stores
// the records inside a transaction. Between them the database is opened and a missing table is
// created from the header and the given or guessed types.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    // Commas inside parentheses do not split: "Text(10),A(1,2)" gives "Text(10)" and "A(1,2)".
    int depth = 0;
    for (char c : text) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == ',' && depth == 0) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // The last part has no comma after it, so it is added here; "Long," therefore gives two parts,
    // the second empty.
    parts.push_back(part);
    return parts;
}

bool hasTable(Database& db, const std::string& name) {
    TableDefs defs = db.TableDefs();
    try {
        defs[name];
        return true;
    } catch (const EngineError& e) {
        // Only this error number means the table is absent; others go on to the caller, so a
        // failed lookup does not lead to creating a table.
        if (e.number != err::ItemNotFound) throw;
        return false;
    }
}

void createTable(Database& db, const std::string& name, const std::vector<std::string>& header,
                 const std::vector<ImportType>& types) {
    TableDef table = db.CreateTableDef(name);
    for (size_t i = 0; i < header.size(); ++i) {
        Field field = table.CreateField(header[i], types[i].type, types[i].size);
        if (types[i].attributes) field.SetAttributes(types[i].attributes);
        table.Fields().Append(field);
    }
    db.TableDefs().Append(table);
}

}  // namespace

int runImport(const Args& args, std::ostream& out) {
    // --types takes a value: pull it out before the common option parsing.
    Args rest;
    std::string typeList;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--types") {
            if (i + 1 >= args.size()) throw UsageError("--types needs a list of types");
            typeList = args[++i];
        } else if (args[i].rfind("--types=", 0) == 0) {
            // Skips the 8 characters of "--types=".
            typeList = args[i].substr(8);
        } else {
            rest.push_back(args[i]);
        }
    }
    ParsedArgs parsed = parseArgs(rest, {}, 3, 3);
    const std::string& tableName = parsed.positional[1];
    CsvRecords records(parsed.positional[2]);
    const std::vector<std::string>& header = records.header();
    std::vector<ImportTypeGuess> guesses(header.size());
    int64_t recordCount = 0;
    records.forEach([&](const std::vector<CsvCell>& cells, int) {
        // Given types make the guesses needless, but the records are still counted for the
        // progress bar.
        if (typeList.empty())
            for (size_t c = 0; c < cells.size(); ++c) guesses[c].see(cells[c]);
        ++recordCount;
    });

    // Opened after the first pass, so a CSV file that fails to read stops the import before the
    // database is touched.
    Database db = DBEngine::instance().OpenDatabase(parsed.positional[0], true, false);
    Workspace ws = DBEngine::instance().Workspaces(0);
    if (!hasTable(db, tableName)) {
        std::vector<ImportType> types;
        const auto given = typeList.empty() ? std::vector<std::string>() : splitList(typeList);
        // Types are matched to header columns by position, so the counts must agree: two types for
        // three columns is a usage error.
        if (!given.empty() && given.size() != header.size())
            throw UsageError("--types names " + std::to_string(given.size()) + " types for " +
                             std::to_string(header.size()) + " columns");
        for (size_t c = 0; c < header.size(); ++c) {
            if (!given.empty()) {
                types.push_back(parseImportType(given[c]));
                continue;
            }
            types.push_back(guesses[c].type());
        }
        createTable(db, tableName, header, types);
    }

    Recordset rs = db.OpenRecordset(tableName, dbOpenDynaset);
    Fields fields = rs.Fields();
    std::vector<Field> targets;
    // Looked up by header name, so the CSV's columns need not be in the table's order.
    for (const auto& name : header) targets.push_back(fields[name]);
    int64_t imported = 0;
    ws.BeginTrans();
    try {
        ProgressBar progress("importing " + tableName, recordCount);
        records.forEach([&](const std::vector<CsvCell>& cells, int line) {
            rs.AddNew();
            for (size_t c = 0; c < header.size(); ++c) {
                const CsvCell& cell = cells[c];
                // An unquoted empty cell leaves its field unset. A quoted one is stored as an
                // empty text, but just for types 10 and 12, Text and Memo; in other types it is
                // left unset too.
                if (cell.text.empty() && !(cell.quoted && (targets[c].Type() == 10 || targets[c].Type() == 12)))
                    continue;
                try {
                    targets[c].SetValue(Value::text(cell.text));
                } catch (const EngineError& e) {
                    throw EngineError(e.number, "line " + std::to_string(line) + ", column \"" + header[c] +
                                                    "\": " + e.text);
                }
            }
            try {
                // Errors found when the whole record is stored belong to no single cell, so they
                // are reported with the line alone.
                rs.Update();
            } catch (const EngineError& e) {
                throw EngineError(e.number, "line " + std::to_string(line) + ": " + e.text);
            }
            ++imported;
            progress.advance();
        });
        ws.CommitTrans();
    } catch (...) {
        ws.Rollback();
        throw;
    }
    rs.Close();
    db.Close();
    out << "imported " << imported << " rows into " << tableName << "\n";
    return 0;
}

}  // namespace tabrook::cli

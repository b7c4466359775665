// Queries over copies of the sample files against the same tables as mdb-export reads them,
// loaded into SQLite: counts, totals and extremes of every numeric column, groups of every text
// column, and joins (inner and left, with grouping) over same-named columns of two tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/dao/dao.h"
#include "engine/value/engine_error.h"
#include "tests/sql_vs_sqlite/sqlite_compare.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

using testing::SqliteDb;

// Singles keep about seven digits, and mdb-export writes them shorter still.
constexpr int kDigits = 6;

// A column's kind steers it through the whole test. kindOf derives it from the DAO field type,
// loadIntoSqlite turns it into the SQLite column type, and queriesFor picks the queries by it:
// Whole and Real get totals and extremes, Text gets groups and Like, and Whole and Text can be
// join keys. Other columns are loaded but no query names them.
enum class ColumnKind { Whole, Real, Text, Other };

// One field as both engines know it; name must match the mdb-export header exactly, case included.
struct Column {
    std::string name;
    ColumnKind kind;
    bool boolean = false;  // mdb-export writes 1 for True, which is -1 as a number here
};

// The order of columns is the field order of the CREATE TABLE statement, and each inserted row
// follows it too.
struct Table {
    std::string name;
    std::vector<Column> columns;
    bool asciiText =
        true;  // every text value is ASCII (SQLite's NOCASE and upper() fold only ASCII)
};

// Maps a DAO field type number to a kind. Boolean counts as Whole because it is compared as the
// number -1 or 0; a type not listed becomes Other, so a new type gets no column queries until it
// is given a case here.
ColumnKind kindOf(int type) {
    switch (static_cast<DataType>(type)) {
        case DataType::Boolean:
        case DataType::Byte:
        case DataType::Integer:
        case DataType::Long:
            return ColumnKind::Whole;
        case DataType::Currency:
        case DataType::Single:
        case DataType::Double:
            return ColumnKind::Real;
        case DataType::Text:
            return ColumnKind::Text;
        default:
            return ColumnKind::Other;
    }
}

// Reads mdb-export's CSV: quoted cells are text ("" doubled), an empty unquoted cell is Null.
std::vector<std::vector<std::optional<std::string>>> readCsv(const std::string& csv) {
    // Starts with one open row, so that endCell has a row to add to.
    std::vector<std::vector<std::optional<std::string>>> rows(1);
    std::optional<std::string> cell;
    // quoted says the scan is inside quotes now; wasQuoted remembers until the cell ends that it
    // had quotes, which is what tells "" (empty text) from nothing (Null).
    bool quoted = false, wasQuoted = false;
    std::string text;
    // Closes the current cell and resets the state for the next one. The line a,"", gives the
    // cells a, empty text and Null.
    auto endCell = [&] {
        rows.back().push_back(wasQuoted || !text.empty() ? std::optional<std::string>(text)
                                                         : std::nullopt);
        text.clear();
        wasQuoted = false;
    };
    for (size_t i = 0; i < csv.size(); ++i) {
        const char c = csv[i];
        if (quoted) {
            // A doubled quote inside quotes is one literal quote, and the extra ++i skips its
            // second half; it has to be tested before the closing quote. The cell "a""b" becomes
            // a"b.
            if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
                text += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                // Commas and line breaks inside quotes land here and stay part of the text.
                text += c;
            }
        } else if (c == '"') {
            quoted = wasQuoted = true;
        } else if (c == ',') {
            endCell();
        } else if (c == '\n') {
            // A blank line still ends a cell, so it becomes a row with one Null. That keeps the
            // Null rows of a one-column table from being dropped as empty rows below.
            endCell();
            rows.emplace_back();
        } else if (c != '\r') {
            text += c;
        }
    }
    // Closes a last line that has no newline, including one ending in a comma, whose last cell is
    // Null. After a final newline the open row has no cells, so nothing is added and the loop
    // below removes it.
    if (!text.empty() || wasQuoted || !rows.back().empty()) endCell();
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

// Runs a shell command and returns what it wrote to standard output. nullopt means only that the
// pipe could not be opened; the exit status is not passed on, so callers judge by the output.
// pclose is the deleter and closes the pipe on every return.
std::optional<std::string> runCommand(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
    return out;
}

// The shell prints ok only when mdb-export ran with success; its own output is discarded, so the
// text must be exactly that one line.
bool haveMdbExport() {
    return runCommand("mdb-export --version >/dev/null 2>&1 && echo ok").value_or("") == "ok\n";
}

// Keeps a path or table name with spaces one shell argument: Order Details becomes 'Order
// Details'.
std::string quotedPath(const std::string& path) {
    return "'" + path + "'";
}

// Loads every user table of `file` into SQLite as mdb-export reads it; returns the tables.
std::vector<Table> loadIntoSqlite(Database& db, const std::string& file, SqliteDb& lite) {
    std::vector<Table> tables;
    auto defs = db.TableDefs();
    for (int t = 0; t < defs.Count(); ++t) {
        TableDef def = defs[t];
        // System tables are left out by their flag or by the name prefix; rfind from position 0
        // matches only at the start of the name.
        if (def.IsSystem() || def.Name().rfind("MSys", 0) == 0) continue;
        Table table{def.Name(), {}};
        std::string create = "CREATE TABLE \"" + table.name + "\" (";
        auto fields = def.Fields();
        for (int f = 0; f < fields.Count(); ++f) {
            const Column column{fields[f].Name(), kindOf(fields[f].Type()),
                                fields[f].Type() == static_cast<int>(DataType::Boolean)};
            table.columns.push_back(column);
            // NOCASE makes SQLite's = and GROUP BY ignore ASCII case on text columns. BLOB columns
            // have no affinity, so what mdb-export writes for them stays as it is.
            create += (f ? ", \"" : "\"") + column.name + "\" " +
                      (column.kind == ColumnKind::Whole  ? "INTEGER"
                       : column.kind == ColumnKind::Real ? "REAL"
                       : column.kind == ColumnKind::Text ? "TEXT COLLATE NOCASE"
                                                         : "BLOB");
        }
        lite.exec(create + ")");
        const auto csv =
            runCommand("mdb-export -b hex " + quotedPath(file) + " " + quotedPath(table.name));
        if (!csv) throw std::runtime_error("mdb-export failed on " + table.name);
        const auto rows = readCsv(*csv);
        if (rows.empty()) throw std::runtime_error("mdb-export gave no header for " + table.name);
        // mdb-export may list the columns in another order: match them by name.
        std::vector<size_t> at;
        // at[c] is the CSV position of table column c. With fields Id, Name and the header Name,Id
        // it is {1, 0}.
        for (const Column& column : table.columns) {
            size_t i = 0;
            while (i < rows[0].size() && rows[0][i] != column.name) ++i;
            if (i == rows[0].size())
                throw std::runtime_error("mdb-export has no column " + column.name);
            at.push_back(i);
        }
        // Lives outside the row loop because values holds pointers to it until the insert.
        const std::string minusOne = "-1";
        // One transaction for the whole table; otherwise each insert would commit on its own.
        lite.exec("BEGIN");
        // Row 0 is the header.
        for (size_t r = 1; r < rows.size(); ++r) {
            std::vector<const std::string*> values;
            for (size_t c = 0; c < table.columns.size(); ++c) {
                // Points into rows, which does not change while the values are in use. A row
                // shorter than the header gives NULL for its missing cells.
                const std::optional<std::string>* cell =
                    at[c] < rows[r].size() && rows[r][at[c]] ? &rows[r][at[c]] : nullptr;
                values.push_back(cell ? &**cell : nullptr);
                // Without this, Sum, Min and Max of a Boolean column would differ in sign between
                // the engines.
                if (cell && table.columns[c].boolean && **cell == "1") values.back() = &minusOne;
                if (cell && table.columns[c].kind == ColumnKind::Text) {
                    // One byte of 0x80 or above in a text column clears the flag for the whole
                    // table, and &= keeps it cleared for later rows.
                    for (unsigned char ch : **cell) table.asciiText &= ch < 0x80;
                }
            }
            lite.insert(table.name, values);
        }
        lite.exec("COMMIT");
        tables.push_back(std::move(table));
    }
    return tables;
}

// The same question in both SQL dialects; the two results must hold equal rows, in whatever order.
struct Query {
    std::string jet, sqlite;
};

// Brackets here and double quotes in liteName let names contain spaces or be reserved words.
std::string jetName(const std::string& name) {
    return "[" + name + "]";
}
std::string liteName(const std::string& name) {
    return "\"" + name + "\"";
}

// Builds the queries from names and kinds alone, without looking at the data except through
// asciiText. Single-table queries come first, then the joins of each pair.
std::vector<Query> queriesFor(const std::vector<Table>& tables) {
    std::vector<Query> out;
    for (const Table& t : tables) {
        const std::string jt = jetName(t.name), lt = liteName(t.name);
        out.push_back({"SELECT Count(*) FROM " + jt, "SELECT count(*) FROM " + lt});
        for (const Column& c : t.columns) {
            const std::string jc = jetName(c.name), lc = liteName(c.name);
            if (c.kind == ColumnKind::Whole || c.kind == ColumnKind::Real) {
                out.push_back({"SELECT Count(" + jc + "), Sum(" + jc + "), Min(" + jc + "), Max(" +
                                   jc + ") FROM " + jt,
                               "SELECT count(" + lc + "), sum(" + lc + "), min(" + lc + "), max(" +
                                   lc + ") FROM " + lt});
                // The filter drops Null, zero and negative values, so a Boolean column, with only
                // -1 and 0, gives no groups on either side.
                out.push_back({"SELECT " + jc + ", Count(*) FROM " + jt + " WHERE " + jc +
                                   " > 0 GROUP BY " + jc,
                               "SELECT " + lc + ", count(*) FROM " + lt + " WHERE " + lc +
                                   " > 0 GROUP BY " + lc});
            } else if (c.kind == ColumnKind::Text && t.asciiText) {
                // Selects the upper-cased key, so the output does not depend on which spelling
                // stands for the group: abc and ABC give one row, ABC with count 2.
                out.push_back({"SELECT UCase(" + jc + "), Count(*), Max(Len(" + jc + ")) FROM " +
                                   jt + " GROUP BY UCase(" + jc + ")",
                               "SELECT upper(" + lc + "), count(*), max(length(" + lc + ")) FROM " +
                                   lt + " GROUP BY upper(" + lc + ")"});
                // The wildcard is * on one side and % on the other. SQLite's LIKE ignores ASCII
                // case by default, so Apple counts as well.
                out.push_back({"SELECT Count(*) FROM " + jt + " WHERE " + jc + " Like 'a*'",
                               "SELECT count(*) FROM " + lt + " WHERE " + lc + " LIKE 'a%'"});
            }
        }
    }
    // Joins over a column name two tables share, of the same kind.
    for (size_t a = 0; a < tables.size(); ++a) {
        // Starting at a + 1 takes each pair of tables once and never joins a table to itself.
        for (size_t b = a + 1; b < tables.size(); ++b) {
            for (const Column& ca : tables[a].columns) {
                for (const Column& cb : tables[b].columns) {
                    if (ca.name != cb.name || ca.kind != cb.kind || ca.kind == ColumnKind::Other ||
                        ca.kind == ColumnKind::Real)
                        continue;
                    // Both sides must be ASCII, as the join compares text of both tables without
                    // regard to case.
                    if (ca.kind == ColumnKind::Text &&
                        !(tables[a].asciiText && tables[b].asciiText))
                        continue;
                    const std::string ja = jetName(tables[a].name), jb = jetName(tables[b].name);
                    const std::string la = liteName(tables[a].name), lb = liteName(tables[b].name);
                    const std::string jc = jetName(ca.name), lc = liteName(ca.name);
                    const std::string jKey = ca.kind == ColumnKind::Text
                                                 ? "UCase(" + ja + "." + jc + ")"
                                                 : ja + "." + jc;
                    const std::string lKey = ca.kind == ColumnKind::Text
                                                 ? "upper(" + la + "." + lc + ")"
                                                 : la + "." + lc;
                    // Null keys match nothing. Left keys 1, 2, 2, Null and right keys 2, 2, 5 give
                    // one group: 2 with count 4.
                    out.push_back(
                        {"SELECT " + jKey + ", Count(*) FROM " + ja + " INNER JOIN " + jb + " ON " +
                             ja + "." + jc + " = " + jb + "." + jc + " GROUP BY " + jKey,
                         "SELECT " + lKey + ", count(*) FROM " + la + " INNER JOIN " + lb + " ON " +
                             la + "." + lc + " = " + lb + "." + lc + " GROUP BY " + lKey});
                    // Count(*) includes unmatched left rows, while the count of the right key
                    // skips their Nulls. The same keys give 6 and 4.
                    out.push_back(
                        {"SELECT Count(*), Count(" + jb + "." + jc + ") FROM " + ja +
                             " LEFT JOIN " + jb + " ON " + ja + "." + jc + " = " + jb + "." + jc,
                         "SELECT count(*), count(" + lb + "." + lc + ") FROM " + la +
                             " LEFT JOIN " + lb + " ON " + la + "." + lc + " = " + lb + "." + lc});
                }
            }
        }
    }
    return out;
}

// For each fixture, loads a fresh copy into SQLite, then runs every query pair and compares the
// sorted texts. An EngineError fails only its query and the loop goes on; any other exception,
// such as SQLite's runtime_error, ends the test.
TEST(SqlFixtureQueries, JoinsAndAggregatesGiveTheRowsOfMdbExportsData) {
    REQUIRE_FIXTURES();
    if (!haveMdbExport()) GTEST_SKIP() << "mdb-export (mdbtools) is not installed";
    int compared = 0;
    for (const std::string& name : testing::fixtureNames()) {
        SCOPED_TRACE(name);
        testing::TempDir dir;
        const std::string file = testing::copyFixture(dir, name);
        Database db = DBEngine::instance().OpenDatabase(file, true, true);
        // A new in-memory database per fixture, so equal table names in two files do not collide.
        SqliteDb lite;
        const std::vector<Table> tables = loadIntoSqlite(db, file, lite);
        for (const Query& q : queriesFor(tables)) {
            SCOPED_TRACE(q.jet);
            try {
                EXPECT_EQ(testing::rowsText(testing::ourRows(db, q.jet, kDigits), false),
                          testing::rowsText(lite.rows(q.sqlite, kDigits), false));
                // Counts the pairs that ran on both sides, whether or not their rows were equal.
                ++compared;
            } catch (const EngineError& e) {
                ADD_FAILURE() << "error " << e.number << ": " << e.text;
            }
        }
        db.Close();
    }
    // Keeps the test from passing when no query ran at all.
    EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace tabrook

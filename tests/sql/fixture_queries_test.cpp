// Joins and aggregates over the real sample files give the rows that SQLite gives over the same
// tables as mdb-export (an independent reader) exports them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/dao/dao.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

// Puts each query to the engine, on a copy of a sample file, and to an in-memory SQLite database
// loaded from mdbtools output, then compares the two lists of rows. Both sides spell a row as one
// line of text: cellOf does it for engine values, and the sqlite3_step loop builds the same
// spelling, so a change to one needs the same change to the other. Numbers from both sides pass
// through number(), whose nine significant digits hide rounding: 0.30000000000000004 and 0.3 both
// read 0.3.
std::string number(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.9g", v);
    return buffer;
}

// The opening quote keeps text apart from other cells: the text 5 becomes '5 and cannot equal the
// number 5, nor can the text NULL pass for a Null. Kinds without a case give a question mark,
// which no SQLite cell is spelled as, so the comparison fails.
std::string cellOf(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Null:
            return "NULL";
        case Value::Kind::Text:
            return "'" + v.asText();
        case Value::Kind::Byte:
            return number(v.asByte());
        case Value::Kind::Integer:
            return number(v.asInteger());
        case Value::Kind::Long:
            return number(v.asLong());
        case Value::Kind::Single:
            return number(v.asSingle());
        case Value::Kind::Double:
            return number(v.asDouble());
        case Value::Kind::Currency:
            // Currency is held in ten-thousandths: scaled 12500 is 1.25.
            return number(double(v.asCurrency().scaled) / 10000.0);
        default:
            return "?";
    }
}

std::string commandOutput(const std::string& command) {
    // A null pipe skips both the loop and pclose, so a command that could not be started gives an
    // empty string. The exit status is dropped; callers see only the output.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[4096];
    size_t n;
    while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
    return out;
}

std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

// The queries may use only the tables listed, since no others get their rows loaded into SQLite.
struct FixtureQueries {
    const char* file;
    std::vector<const char*> tables;
    std::vector<const char*> queries;  // in the shared spelling
};

const FixtureQueries kCases[] = {
    {"indexTestV1997.mdb",
     {"Table1", "Table2", "Table3"},
     {"SELECT t1.id, t1.data, t2.data FROM Table1 t1 INNER JOIN Table2 t2 ON t1.otherfk1 = t2.id",
      "SELECT t2.id, Count(t1.id) FROM Table2 t2 LEFT JOIN Table1 t1 ON t1.otherfk1 = t2.id GROUP "
      "BY t2.id",
      "SELECT t1.otherfk2, Count(*), Sum(t1.id), Min(t1.id), Max(t1.otherfk1) FROM Table1 t1 GROUP "
      "BY t1.otherfk2",
      "SELECT t1.id, t2.data, t3.data FROM (Table1 t1 INNER JOIN Table2 t2 ON t1.otherfk1 = t2.id) "
      "INNER JOIN "
      "Table3 t3 ON t1.otherfk2 = t3.id WHERE t3.id > 10",
      "SELECT t3.id FROM Table3 t3 WHERE t3.id NOT IN (SELECT otherfk2 FROM Table1)",
      "SELECT t2.data, t3.data FROM Table2 t2, Table3 t3 WHERE t2.id + 10 = t3.id"}},
    {"testV1997.mdb",
     {"Table1"},
     {"SELECT C, Count(*), Sum(D), Sum(E), Max(F), Sum(H) FROM Table1 GROUP BY C",
      "SELECT a.A, b.B FROM Table1 a, Table1 b WHERE a.E < b.E",
      "SELECT Count(*), Avg(F) FROM Table1 WHERE D > 0"}},
};

class FixtureQueryTest : public ::testing::TestWithParam<FixtureQueries> {};

TEST_P(FixtureQueryTest, JoinsAndAggregatesAgreeWithTheExportedRows) {
    REQUIRE_FIXTURES();
    if (commandOutput("command -v mdb-export && command -v mdb-schema").empty())
        GTEST_SKIP() << "mdbtools (mdb-export, mdb-schema) are not installed";
    const FixtureQueries& c = GetParam();
    const std::string original = (testing::fixturesDir() / c.file).string();
    testing::TempDir dir;
    Database db = DBEngine::instance().OpenDatabase(testing::copyFixture(dir, c.file), true, true);

    sqlite3* lite = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &lite), SQLITE_OK);
    // The schema goes first because the INSERT statements appended below need their tables;
    // sqlite3_exec runs the whole text in order.
    std::string load = commandOutput("mdb-schema " + quoted(original) + " sqlite");
    for (const char* table : c.tables)
        load += commandOutput("mdb-export -I sqlite " + quoted(original) + " " + table);
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(lite, load.c_str(), nullptr, nullptr, &message), SQLITE_OK) << message;

    for (const char* sql : c.queries) {
        SCOPED_TRACE(sql);
        std::vector<std::string> ours, theirs;
        Recordset rs = db.OpenRecordset(sql, dbOpenSnapshot);
        Fields f = rs.Fields();
        for (; !rs.Eof(); rs.MoveNext()) {
            std::string line;
            for (int i = 0; i < f.Count(); ++i) line += (i ? " | " : "") + cellOf(f[i].GetValue());
            ours.push_back(line);
        }
        rs.Close();
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(lite, sql, -1, &st, nullptr), SQLITE_OK)
            << sqlite3_errmsg(lite);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string line;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                if (i) line += " | ";
                // SQLite types each value rather than the column, so the type is asked cell by
                // cell; integers and reals both end up in the last branch.
                const int type = sqlite3_column_type(st, i);
                if (type == SQLITE_NULL)
                    line += "NULL";
                else if (type == SQLITE_TEXT)
                    line += "'" +
                            std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
                else
                    line += number(sqlite3_column_double(st, i));
            }
            theirs.push_back(line);
        }
        sqlite3_finalize(st);
        // None of the queries has an ORDER BY, so the two engines may differ in row order. Sorting
        // removes that, while duplicates still count because whole lists are compared.
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        EXPECT_FALSE(theirs.empty());
        EXPECT_EQ(ours, theirs);
    }
    sqlite3_close(lite);
    db.Close();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureQueryTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores here, so
                             // testV1997.mdb is cut to testV1997.
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace tabrook

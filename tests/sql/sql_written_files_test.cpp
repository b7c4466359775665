// Files changed by definition and action statements stay sound: the consistency check finds
// nothing and mdb-export (when installed) reads every row as our engine wrote it. On copies of
// the real sample files, a dropped field leaves the other fields' values as they were.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "engine/dao/dao.h"
#include "engine/maint/check_database.h"
#include "engine/storage/vfs.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

using testing::TempDir;

// Writes databases through SQL statements, closes them, and reads the files back in two
// independent ways: checkDatabase must report nothing, and the rows printed by the mdb-export tool
// must match. Two tests state the expected rows outright; the third takes them from an export of
// an untouched copy. The tool is optional, so tests ask the shell for it and skip the export part
// when it is not found. A database is closed before its file is read, so that the readers see what
// was finally written.
bool haveMdbExport() {
    return std::system("command -v mdb-export >/dev/null 2>&1") == 0;
}

// mdb-export's rows of `table`, header first, each split into its fields (control characters
// escaped, so one line is one row).
std::vector<std::vector<std::string>> exportRows(const std::string& path,
                                                 const std::string& table) {
    // The single quotes let names with spaces through the shell as one word. 2>&1 mixes the tool's
    // error text into the output, so a failed run can show it.
    const std::string command = "mdb-export -e '" + path + "' '" + table + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run mdb-export");
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    // pclose waits for the tool and gives its exit status, so it comes after the output has been
    // read to its end.
    EXPECT_EQ(::pclose(pipe), 0) << text;
    std::vector<std::vector<std::string>> rows;
    // A row starts with one empty field, so row.back() is valid from the first character and an
    // empty column still counts as a field.
    std::vector<std::string> row{""};
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Inside quotes a doubled quote stands for one: "a""b" becomes a"b. This test must come
        // before the plain quote below, which would close the field instead.
        if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
            row.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == ',') {
            // Commas and line ends separate only outside quotes; inside them they are part of the
            // value.
            row.emplace_back();
        } else if (!quoted && c == '\n') {
            // A row is stored at its line end, so the newline that closes the output leaves no
            // empty row behind.
            rows.push_back(row);
            row = {""};
        } else {
            row.back() += c;
        }
    }
    return rows;
}

// Tests compare the result with an empty list, so a failure prints the findings themselves.
std::vector<std::string> problems(const std::string& path) {
    return checkDatabase(posixVfs(), path);
}

TEST(SqlWrittenFiles, DroppedFieldsLeaveASoundFileThatMdbExportReads) {
    TempDir dir;
    const std::string path = dir.file("drop.mdb");
    {
        Database db = DBEngine::instance().CreateDatabase(path);
        // The order matters: rows 1 and 2 are written with all six fields, row 3 after M and D are
        // gone, and N is added when rows 2 and 3 already exist. Row 2 is then rewritten with a
        // long memo, and row 1, whose dropped M was long, is deleted.
        for (const char* sql : {
                 "CREATE TABLE T (ID LONG CONSTRAINT PK PRIMARY KEY, A TEXT(10), M MEMO, D DOUBLE, "
                 "B BIT, Z TEXT(5))",
                 "INSERT INTO T VALUES (1, 'one', String(3000, 'm'), 1.5, True, 'z1')",
                 "INSERT INTO T VALUES (2, 'two', 'inline', 2.5, False, 'z2')",
                 "ALTER TABLE T DROP COLUMN M",
                 "ALTER TABLE T DROP COLUMN D",
                 "INSERT INTO T (ID, A, B, Z) VALUES (3, 'three', True, 'z3')",
                 "ALTER TABLE T ADD COLUMN N MEMO",
                 "UPDATE T SET N = String(2100, 'n'), A = 'deux' WHERE ID = 2",
                 "DELETE FROM T WHERE ID = 1",
             })
            db.Execute(sql);
        db.Close();
    }
    // The check comes before the skip, so it runs even where mdb-export is not installed.
    EXPECT_EQ(problems(path), std::vector<std::string>{});
    if (!haveMdbExport()) GTEST_SKIP() << "mdb-export is not installed";
    // N stands last because it was added last. It is empty in row 3, which was written before N
    // existed and never updated. The export prints the BIT field as 0 or 1.
    const std::vector<std::vector<std::string>> want = {
        {"ID", "A", "B", "Z", "N"},
        {"2", "deux", "0", "z2", std::string(2100, 'n')},
        {"3", "three", "1", "z3", ""},
    };
    EXPECT_EQ(exportRows(path, "T"), want);
}

TEST(SqlWrittenFiles, AnUpdateOfTwoJoinedTablesLeavesASoundFileThatMdbExportReads) {
    TempDir dir;
    const std::string path = dir.file("update.mdb");
    {
        Database db = DBEngine::instance().CreateDatabase(path);
        // P is created and filled before C, whose PID refers to it. In the UPDATE, parent 1 is
        // joined to two children and so is changed twice by one statement.
        for (const char* sql : {
                 "CREATE TABLE P (ID LONG CONSTRAINT PK PRIMARY KEY, Total LONG, Log MEMO)",
                 "CREATE TABLE C (ID COUNTER CONSTRAINT PKC PRIMARY KEY, PID LONG CONSTRAINT FK "
                 "REFERENCES P (ID), Amount LONG, Note TEXT(200))",
                 "INSERT INTO P VALUES (1, 0, 'p1')",
                 "INSERT INTO P VALUES (2, 0, NULL)",
                 "INSERT INTO C (PID, Amount, Note) VALUES (1, 5, 'a')",
                 "INSERT INTO C (PID, Amount, Note) VALUES (1, 7, 'b')",
                 "INSERT INTO C (PID, Amount, Note) VALUES (2, 11, 'c')",
                 "UPDATE P INNER JOIN C ON P.ID = C.PID SET P.Total = P.Total + C.Amount, P.Log = "
                 "String(1500, 'x') & C.Note, C.Note = String(150, C.Note)",
             })
            db.Execute(sql);
        db.Close();
    }
    EXPECT_EQ(problems(path), std::vector<std::string>{});
    if (!haveMdbExport()) GTEST_SKIP() << "mdb-export is not installed";
    // Parent 1 goes from 0 to 5 to 12, so the second joined row must see the Total left by the
    // first. Its Log ends in the "b" of the later child, and in a single letter: the expression
    // reads Note as it was before the same statement lengthened it.
    const std::vector<std::vector<std::string>> parents = {
        {"ID", "Total", "Log"},
        {"1", "12", std::string(1500, 'x') + "b"},
        {"2", "11", std::string(1500, 'x') + "c"},
    };
    EXPECT_EQ(exportRows(path, "P"), parents);
    // The counter numbers the children 1 to 3 in the order of insertion, and each Note grows from
    // one letter to 150.
    const std::vector<std::vector<std::string>> children = {
        {"ID", "PID", "Amount", "Note"},
        {"1", "1", "5", std::string(150, 'a')},
        {"2", "1", "7", std::string(150, 'b')},
        {"3", "2", "11", std::string(150, 'c')},
    };
    EXPECT_EQ(exportRows(path, "C"), children);
}

// Every user table of the sample files loses its last field that no index or relationship
// uses; mdb-export then gives the rows it gave before, without that field.
TEST(SqlWrittenFiles, DroppingAFieldOfASampleFileKeepsTheOtherValues) {
    REQUIRE_FIXTURES();
    // Here the skip comes first, since the expected rows themselves come from the tool.
    if (!haveMdbExport()) GTEST_SKIP() << "mdb-export is not installed";
    for (const std::string& name :
         {std::string("testV1997.mdb"), std::string("indexTestV1997.mdb")}) {
        SCOPED_TRACE(name);
        TempDir dir;
        // Two copies are kept: original stays unchanged to supply the expected rows, while the
        // fields are dropped from changed.mdb.
        const std::string original = testing::copyFixture(dir, name);
        const std::string path = dir.file("changed.mdb");
        std::filesystem::copy_file(original, path);
        std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>> expected;
        {
            Database db = DBEngine::instance().OpenDatabase(path);
            TableDefs tables = db.TableDefs();
            for (int t = 0; t < tables.Count(); ++t) {
                TableDef table = tables[t];
                // A table with a single field is passed over, as dropping it would leave no field
                // to compare.
                if (table.IsSystem() || table.Fields().Count() < 2) continue;
                for (int f = table.Fields().Count() - 1; f >= 0; --f) {
                    const std::string field = table.Fields()[f].Name();
                    try {
                        db.Execute("ALTER TABLE [" + table.Name() + "] DROP COLUMN [" + field +
                                   "]");
                    } catch (const EngineError& e) {
                        // These two errors are the accepted refusals to drop a field; the loop
                        // then tries the one before it. Any other error ends the test.
                        ASSERT_TRUE(e.number == 3280 || e.number == 3303)
                            << e.number << " " << e.text;
                        continue;
                    }
                    // Exported from the untouched copy, so the rows still hold the dropped field
                    // at position f. Erasing it there, in the header too, relies on Fields() and
                    // the export listing the fields in the same order.
                    auto rows = exportRows(original, table.Name());
                    for (auto& row : rows) row.erase(row.begin() + f);
                    expected.emplace_back(table.Name(), std::move(rows));
                    break;
                }
            }
            db.Close();
        }
        // Without this the test would pass even if no field could be dropped from any table.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(problems(path), std::vector<std::string>{});
        for (const auto& [table, rows] : expected)
            EXPECT_EQ(exportRows(path, table), rows) << table;
    }
}

}  // namespace
}  // namespace tabrook

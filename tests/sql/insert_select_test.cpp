// INSERT INTO ... SELECT and SELECT INTO write each row as the query gives it, yet each statement
// stays atomic: a row refused at the end of many leaves the file byte for byte as it was (inside
// a transaction, the rows as they were), a query reading its own target sees the table as it was
// before the statement, and a write failing at any point leaves the rows before or after.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/dao/dao.h"
#include "engine/sql/sql_engine.h"
#include "engine/storage/jet_file.h"
#include "engine/value/text_form.h"
#include "tests/support/error_of.h"
#include "tests/support/fault_loop.h"
#include "tests/support/file_bytes.h"
#include "tests/support/fixture_files.h"
#include "tests/support/query_text.h"
#include "tests/support/sort_memory_scope.h"

namespace tabrook {
namespace {

using testing::errorOf;

// Wide rows, a few to a page, so that the rows of one statement fill thousands of pages.
constexpr int kRows = 10000;

std::string wide(int id) {
    return std::string(235, char('a' + id % 26)) + std::to_string(id);
}

// Source S and target T (a primary key, a required field, narrower fields than S's); T holds
// three rows of its own.
void makeSourceAndTarget(const std::string& path) {
    Database db = DBEngine::instance().CreateDatabase(path);
    db.Execute("CREATE TABLE S (ID LONG, W TEXT(255), Q LONG, V TEXT(10), T TEXT(50))");
    db.Execute(
        "CREATE TABLE T (ID LONG CONSTRAINT PrimaryKey PRIMARY KEY, W TEXT(255), Q LONG NOT NULL, "
        "V LONG, T TEXT(20))");
    for (int id = -3; id < 0; ++id)
        db.Execute("INSERT INTO T VALUES (" + std::to_string(id) + ", 'own', 1, 2, 't')");
    Workspace ws = DBEngine::instance().Workspaces(0);
    ws.BeginTrans();
    Recordset rs = db.OpenRecordset("S", dbOpenTable);
    Fields f = rs.Fields();
    for (int id = 1; id <= kRows; ++id) {
        rs.AddNew();
        f[0].SetValue(Value::longInt(id));
        f[1].SetValue(Value::text(wide(id)));
        f[2].SetValue(Value::longInt(id % 100));
        f[3].SetValue(Value::text(std::to_string(id)));
        f[4].SetValue(Value::text("t" + std::to_string(id % 1000)));
        rs.Update();
    }
    rs.Close();
    ws.CommitTrans();
    db.Close();
}

bool hasTable(Database& db, const std::string& name) {
    return errorOf([&] { db.TableDefs()[name]; }) == 0;
}

class InsertSelect : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        pristineDir = new testing::TempDir;
        makeSourceAndTarget(pristineDir->file("pristine.mdb"));
    }
    static void TearDownTestSuite() {
        delete pristineDir;
        pristineDir = nullptr;
    }
    // A fresh copy of the two tables, open.
    Database freshCopy() {
        std::filesystem::copy_file(pristineDir->file("pristine.mdb"), path,
                                   std::filesystem::copy_options::overwrite_existing);
        return DBEngine::instance().OpenDatabase(path);
    }

    static testing::TempDir* pristineDir;
    testing::TempDir dir;
    std::string path = dir.file("work.mdb");
    Workspace ws = DBEngine::instance().Workspaces(0);
};

testing::TempDir* InsertSelect::pristineDir = nullptr;

// The last row the query gives is refused; every row before it was written already. Outside a
// transaction the file is left byte for byte as before; inside one, the rows are as before and
// the transaction goes on. The file checks clean either way.
TEST_F(InsertSelect, ARowRefusedAtTheEndOfManyChangesNothing) {
    const std::string last = " WHERE ID = " + std::to_string(kRows);
    struct Case {
        const char* what;
        std::string spoil;  // makes S's last row one the statement refuses
        std::string statement;
        int error;
    };
    const std::string insert = "INSERT INTO T SELECT * FROM S";
    const std::string into = "SELECT ID, IIf(ID = " + std::to_string(kRows) +
                             ", String(300, 'x'), W) AS W INTO Copy FROM S";
    const Case cases[] = {
        {"a duplicate key", "UPDATE S SET ID = 7" + last, insert, 3022},
        {"a value too long", "UPDATE S SET T = String(21, 'x')" + last, insert, 3163},
        {"a Null in a required field", "UPDATE S SET Q = Null" + last, insert, 3314},
        {"a type mismatch", "UPDATE S SET V = 'abc'" + last, insert, 3421},
        {"SELECT INTO, a value too long", "", into, 3163},
    };
    for (const Case& c : cases) {
        for (const bool inTransaction : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (inTransaction ? ", in a transaction" : ""));
            Database db = freshCopy();
            if (!c.spoil.empty()) db.Execute(c.spoil);
            const std::string rowsBefore = testing::queryText(db, "SELECT * FROM T ORDER BY ID");
            const testing::Bytes bytesBefore = testing::readFileBytes(path);
            if (inTransaction) ws.BeginTrans();
            EXPECT_EQ(errorOf([&] { db.Execute(c.statement); }), c.error);
            EXPECT_EQ(testing::queryText(db, "SELECT * FROM T ORDER BY ID"), rowsBefore);
            EXPECT_FALSE(hasTable(db, "Copy"));
            if (inTransaction) {
                db.Execute("INSERT INTO T VALUES (100000, 'after', 1, 2, 'a')");  // goes on
                ws.CommitTrans();
                EXPECT_EQ(db.RecordsAffected(), 1);
            }
            db.Close();
            if (!inTransaction) {
                EXPECT_TRUE(testing::readFileBytes(path) == bytesBefore);
            }
            EXPECT_EQ(testing::problemsOf(path), std::vector<std::string>{});
        }
    }
}

// Plain queries stream from their FROM rows, the others through grouping, sorting and TOP: each
// gives the rows its SELECT shows, counted in RecordsAffected.
TEST_F(InsertSelect, EveryRowWrittenAndCounted) {
    struct Case {
        std::string statement, written, select;  // written: the new rows, as `select` shows them
        int rows;
    };
    const Case cases[] = {
        {"INSERT INTO T SELECT * FROM S WHERE ID Mod 2 = 0",
         "SELECT * FROM T WHERE ID > 0 ORDER BY ID",
         "SELECT * FROM S WHERE ID Mod 2 = 0 ORDER BY ID", kRows / 2},
        {"SELECT * INTO Copy FROM S WHERE ID <= 100", "SELECT * FROM Copy ORDER BY ID",
         "SELECT * FROM S WHERE ID <= 100 ORDER BY ID", 100},
        {"SELECT Q, Count(*) AS N, Max(ID) AS M INTO Groups FROM S GROUP BY Q",
         "SELECT * FROM Groups ORDER BY Q", "SELECT Q, Count(*), Max(ID) FROM S GROUP BY Q", 100},
        {"INSERT INTO T (ID, Q, T) SELECT TOP 7 ID, Q, T FROM S ORDER BY T DESC, ID",
         "SELECT ID, Q, T FROM T WHERE ID > 0 ORDER BY T DESC, ID",
         "SELECT TOP 7 ID, Q, T FROM S ORDER BY T DESC, ID", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        Database db = freshCopy();
        db.Execute(c.statement);
        EXPECT_EQ(db.RecordsAffected(), c.rows);
        EXPECT_EQ(testing::queryText(db, c.written), testing::queryText(db, c.select));
        db.Close();
        EXPECT_EQ(testing::problemsOf(path), std::vector<std::string>{});
    }
}

// A query reading the table it inserts into gives the rows the table held before the statement,
// each once, also when they are more than the sort memory holds: by its FROM, a join or a
// correlated sub-query (which, reading the new rows, would skip the second of two equal keys).
TEST_F(InsertSelect, AQueryOfItsOwnTargetReadsTheRowsBeforeTheStatement) {
    testing::SortMemoryScope tiny(4096);
    struct Case {
        const char* statement;
        int inserted;
    };
    const Case cases[] = {
        {"INSERT INTO R (N, W) SELECT N + 10000, W FROM R", 3000},
        {"INSERT INTO R (N, W) SELECT a.N + 20000, K.W FROM R AS a INNER JOIN K ON a.N = K.N",
         1000},
        {"INSERT INTO R (N, W) SELECT K.N, K.W FROM K WHERE Not Exists "
         "(SELECT * FROM R WHERE R.N = K.N)",
         1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        Database db = DBEngine::instance().CreateDatabase(dir.file(std::string("self.mdb")));
        db.Execute(
            "CREATE TABLE R (ID COUNTER CONSTRAINT PrimaryKey PRIMARY KEY, N LONG, W TEXT(40))");
        db.Execute("CREATE TABLE K (N LONG, W TEXT(40))");
        ws.BeginTrans();
        for (int n = 1; n <= 3000; ++n)
            db.Execute("INSERT INTO R (N, W) VALUES (" + std::to_string(n) + ", 'r" +
                       std::to_string(n) + "')");
        // K: the even N of R up to 2000 (1000 rows), and 500 new N, each twice.
        for (int n = 2; n <= 2000; n += 2)
            db.Execute("INSERT INTO K VALUES (" + std::to_string(n) + ", 'k')");
        for (int n = 5001; n <= 5500; ++n)
            for (int twice = 0; twice < 2; ++twice)
                db.Execute("INSERT INTO K VALUES (" + std::to_string(n) + ", 'new')");
        ws.CommitTrans();
        const std::string before = testing::queryText(db, "SELECT N, W FROM R ORDER BY ID");
        db.Execute(c.statement);
        EXPECT_EQ(db.RecordsAffected(), c.inserted);
        EXPECT_EQ(testing::queryText(db, "SELECT Count(*) FROM R"),
                  std::to_string(3000 + c.inserted) + "|\n");
        // The rows there before are untouched, in their place.
        EXPECT_EQ(testing::queryText(db, "SELECT N, W FROM R WHERE ID <= 3000 ORDER BY ID"),
                  before);
        db.Close();
        EXPECT_EQ(testing::problemsOf(dir.file("self.mdb")), std::vector<std::string>{});
        std::filesystem::remove(dir.file("self.mdb"));
    }
}

// T2's rows as text, by ID.
std::vector<std::string> targetRows(const std::string& path) {
    auto file = JetFile::open(posixVfs(), path, true);
    const sql::SelectRun run =
        sql::runSelect(*file, sql::parse("SELECT * FROM T2 ORDER BY ID"), false);
    std::vector<std::string> rows;
    for (const sql::Row& r : run.result.rows) {
        std::string line;
        for (const Value& v : r) line += textOf(v) + "|";
        rows.push_back(line);
    }
    return rows;
}

// With a cache of a few pages the statement writes pages while it runs: a write, flush or crash
// failing at any of them leaves T2 as before the statement, or (when none failed) as after.
TEST(InsertSelectFaults, AWriteFailingHalfWayLeavesTheRowsBeforeOrAfter) {
    testing::TempDir dir;
    const std::string start = dir.file("start.mdb");
    {
        Database db = DBEngine::instance().CreateDatabase(start);
        db.Execute("CREATE TABLE T1 (ID LONG, Name TEXT(80), Amount DOUBLE)");
        db.Execute(
            "CREATE TABLE T2 (ID LONG CONSTRAINT PrimaryKey PRIMARY KEY, Name TEXT(80), "
            "Amount DOUBLE)");
        db.Execute("INSERT INTO T2 VALUES (0, 'kept', 1.5)");
        Workspace ws = DBEngine::instance().Workspaces(0);
        ws.BeginTrans();
        for (int id = 1; id <= 1500; ++id)
            db.Execute("INSERT INTO T1 VALUES (" + std::to_string(id) + ", '" +
                       std::string(60, char('a' + id % 26)) + "', " + std::to_string(id) + ".25)");
        ws.CommitTrans();
        db.Close();
    }
    auto insert = [](Vfs& vfs, const std::string& path) {
        auto file = JetFile::open(vfs, path, false, 16);
        EXPECT_EQ(sql::runDataChange(*file, sql::parse("INSERT INTO T2 SELECT * FROM T1")), 1500);
    };
    const std::string reference = dir.file("reference.mdb");
    std::filesystem::copy_file(start, reference);
    insert(posixVfs(), reference);
    const auto before = targetRows(start), after = targetRows(reference);
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(after.size(), 1501u);
    testing::expectBeforeOrAfterAtEveryFault(
        start, insert, targetRows, before, after,
        {testing::Fault::Crash, testing::Fault::FailWrite, testing::Fault::ShortWrite,
         testing::Fault::FailSync, testing::Fault::DiskFull},
        20, dir.file("work.mdb"));
}

}  // namespace
}  // namespace tabrook

// DELETE and UPDATE through a join past a tiny sort memory: the rows they find go to temporary
// files, and the file they leave is byte for byte the one a run with memory to spare leaves, with
// the same rows affected; a statement refused at its last row leaves every row as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/dao/dao.h"
#include "tests/support/error_of.h"
#include "tests/support/fault_loop.h"
#include "tests/support/file_bytes.h"
#include "tests/support/fixture_files.h"
#include "tests/support/query_text.h"
#include "tests/support/sort_memory_scope.h"

namespace tabrook {
namespace {

constexpr int kRows = 3000;
constexpr size_t kTinySortMemory = 4096;

// P: kRows rows, V unique; Q: two rows for each P (X = ID + kRows, then ID + 2 * kRows), and
// one whose PID matches no P; R: a row for each P, in no relationship; C: a child of the last P
// through a relationship.
void writeRows(const std::string& path) {
    Database db = DBEngine::instance().CreateDatabase(path);
    db.Execute("CREATE TABLE P (ID LONG CONSTRAINT PrimaryKey PRIMARY KEY, V LONG, W TEXT(100))");
    db.Execute("CREATE UNIQUE INDEX ByV ON P (V)");
    db.Execute("CREATE TABLE Q (PID LONG, X LONG, Y TEXT(20))");
    db.Execute("CREATE INDEX ByPID ON Q (PID)");
    db.Execute("CREATE TABLE R (PID LONG, Z TEXT(20))");
    db.Execute("CREATE TABLE C (ID LONG, PID LONG CONSTRAINT ParentOfC REFERENCES P (ID))");
    Workspace ws = DBEngine::instance().Workspaces(0);
    ws.BeginTrans();
    for (int id = 1; id <= kRows; ++id) {
        const std::string i = std::to_string(id);
        db.Execute("INSERT INTO P VALUES (" + i + ", " + i + ", '" + std::string(60, 'w') + i +
                   "')");
    }
    const std::string n = std::to_string(kRows);
    db.Execute("INSERT INTO R SELECT ID, 'r' FROM P");
    db.Execute("INSERT INTO Q SELECT ID, ID + " + n + ", 'q' FROM P");
    db.Execute("INSERT INTO Q SELECT ID, ID + 2 * " + n + ", 'q' FROM P");
    db.Execute("INSERT INTO Q VALUES (-1, 0, 'none')");
    db.Execute("INSERT INTO C VALUES (1, " + n + ")");
    ws.CommitTrans();
    db.Close();
}

struct Outcome {
    int64_t affected = 0;
    testing::Bytes file;
};

Outcome runOnCopy(const std::string& source, const std::string& copy, const std::string& sql) {
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
    Database db = DBEngine::instance().OpenDatabase(copy);
    db.Execute(sql);
    Outcome out{db.RecordsAffected(), {}};
    db.Close();
    out.file = testing::readFileBytes(copy);
    return out;
}

TEST(BoundedChanges, PastATinySortMemoryLeaveTheFileOfARunWithMemoryToSpare) {
    const std::string n = std::to_string(kRows);
    struct Case {
        std::string statement;
        int64_t affected;
        std::string check;     // a query on the result
        std::string expected;  // its rows
    };
    const Case cases[] = {
        // Removed through the sorted row ids (P has a relationship) or where the scan stands.
        {"DELETE FROM P WHERE ID MOD 2 = 0 AND ID < " + n, kRows / 2 - 1,
         "SELECT Count(*), Sum(ID MOD 2) FROM P",
         std::to_string(kRows / 2 + 1) + "|" + std::to_string(kRows / 2) + "|\n"},
        {"DELETE FROM Q WHERE X MOD 3 = 0", kRows * 2 / 3 + 1, "SELECT Count(*) FROM Q",
         std::to_string(kRows * 2 - kRows * 2 / 3) + "|\n"},
        // Each P row is reached twice through the join and removed once.
        {"DELETE P.* FROM P INNER JOIN Q ON P.ID = Q.PID WHERE P.ID < " + n, kRows - 1,
         "SELECT Count(*), Min(ID) FROM P", "1|" + n + "|\n"},
        {"DELETE FROM P WHERE V < 1000", 999, "SELECT Min(V) FROM P", "1000|\n"},
        // Each P row is changed by both its Q rows in turn; every joined row counts.
        {"UPDATE P INNER JOIN Q ON P.ID = Q.PID SET P.W = 'x' & Q.X", kRows * 2,
         "SELECT Count(*) FROM P WHERE W = 'x' & (ID + " + n + ") OR W = 'x' & (ID + 2 * " + n +
             ")",
         n + "|\n"},
        // Each joined row reads the V the one before gave its P row.
        {"UPDATE P INNER JOIN Q ON P.ID = Q.PID SET P.V = P.V + Q.X, P.W = P.W & '+'", kRows * 2,
         "SELECT Count(*) FROM P WHERE V = 3 * ID + 3 * " + n + " AND W LIKE '*++'", n + "|\n"},
        {"UPDATE Q INNER JOIN R ON Q.PID = R.PID SET Q.Y = 'r' & R.PID, R.Z = 'q' & Q.X", kRows * 2,
         "SELECT Count(*) FROM R WHERE Z = 'q' & (PID + " + n + ") OR Z = 'q' & (PID + 2 * " + n +
             ")",
         n + "|\n"},
        // A correlated sub-query reading the W the joined row before gave its P row: IDs ending
        // in 0 get '2' and then '0' (the second reach sees the '2'), the others '0' and then '2'.
        {"UPDATE P INNER JOIN Q ON P.ID = Q.PID SET P.W = P.W & (SELECT Count(*) FROM Q AS Q2 "
         "WHERE Q2.PID = P.ID AND Right(P.W, 1) = '0')",
         kRows * 2,
         "SELECT Count(*) FROM P WHERE IIf(ID MOD 10 = 0, W LIKE '*w*20', W LIKE '*w*02')",
         n + "|\n"},
        // A correlated sub-query in a SET of one table.
        {"UPDATE P SET W = (SELECT Max(X) FROM Q WHERE Q.PID = P.ID) & '/' & V WHERE ID > 10",
         kRows - 10, "SELECT Count(*) FROM P WHERE W = (ID + 2 * " + n + ") & '/' & V",
         std::to_string(kRows - 10) + "|\n"},
        // The Q row without an R row counts too.
        {"UPDATE Q LEFT JOIN R ON Q.PID = R.PID SET Q.Y = 'seen', R.Z = 'left' WHERE Q.X >= 0",
         kRows * 2 + 1, "SELECT Count(*) FROM Q WHERE Y = 'seen'",
         std::to_string(kRows * 2 + 1) + "|\n"},
    };
    testing::TempDir dir;
    const std::string source = dir.file("source.mdb");
    writeRows(source);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const Outcome ample = runOnCopy(source, dir.file("ample.mdb"), c.statement);
        Outcome tiny;
        {
            testing::SortMemoryScope scope(kTinySortMemory);
            tiny = runOnCopy(source, dir.file("tiny.mdb"), c.statement);
        }
        EXPECT_EQ(ample.affected, c.affected);
        EXPECT_EQ(tiny.affected, c.affected);
        EXPECT_TRUE(tiny.file == ample.file);
        Database db = DBEngine::instance().OpenDatabase(dir.file("tiny.mdb"));
        EXPECT_EQ(testing::queryText(db, c.check), c.expected);
        db.Close();
        EXPECT_EQ(testing::problemsOf(dir.file("tiny.mdb")), std::vector<std::string>{});
    }
}

TEST(BoundedChanges, AStatementRefusedAtItsLastRowLeavesEveryRow) {
    testing::SortMemoryScope tiny(kTinySortMemory);
    const std::string n = std::to_string(kRows);
    struct Case {
        std::string statement;
        int error;
    };
    const Case cases[] = {
        // The last P row has a child, which the relationship keeps.
        {"DELETE P.* FROM P INNER JOIN Q ON P.ID = Q.PID", 3200},
        {"DELETE FROM P WHERE V > 0", 3200},
        // Every V moves past the others; the last row's onto row 1's new value.
        {"UPDATE P INNER JOIN Q ON P.ID = Q.PID SET P.V = IIf(P.ID = " + n + ", 1 + " + n +
             ", P.ID + " + n + ")",
         3022},
        {"UPDATE P INNER JOIN Q ON P.ID = Q.PID SET P.V = IIf(P.ID = " + n + ", 3 + 3 * " + n +
             ", P.V + Q.X)",
         3022},
    };
    testing::TempDir dir;
    const std::string path = dir.file("refused.mdb");
    writeRows(path);
    Database db = DBEngine::instance().OpenDatabase(path);
    Workspace ws = DBEngine::instance().Workspaces(0);
    const std::string query = "SELECT * FROM P ORDER BY ID";
    const std::string queryQ = "SELECT * FROM Q ORDER BY PID, X";
    const std::string before = testing::queryText(db, query) + testing::queryText(db, queryQ);
    for (const Case& c : cases)
        for (const bool inTransaction : {false, true}) {
            SCOPED_TRACE(c.statement + (inTransaction ? " (in a transaction)" : ""));
            if (inTransaction) ws.BeginTrans();
            EXPECT_EQ(testing::errorOf([&] { db.Execute(c.statement); }), c.error);
            EXPECT_EQ(testing::queryText(db, query) + testing::queryText(db, queryQ), before);
            if (inTransaction) ws.Rollback();
        }
    db.Close();
    EXPECT_EQ(testing::problemsOf(path), std::vector<std::string>{});
}

}  // namespace
}  // namespace tabrook

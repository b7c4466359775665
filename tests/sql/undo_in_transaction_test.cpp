// UPDATE and DELETE inside a transaction the caller opened: a statement refused at its last row
// puts back every row it changed before, also when the rows it noted for that outgrow the sort
// memory and go to a temporary file, and the transaction goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dao/dao.h"
#include "tests/support/error_of.h"
#include "tests/support/fault_loop.h"
#include "tests/support/fixture_files.h"
#include "tests/support/query_text.h"
#include "tests/support/sort_memory_scope.h"

namespace tabrook {
namespace {

constexpr int kRows = 3000;

TEST(UndoInTransaction, AStatementRefusedAtItsLastRowPutsEveryRowBack) {
    testing::SortMemoryScope tiny(4096);
    const std::string n = std::to_string(kRows);
    struct Case {
        std::string statement;
        int error;
    };
    const Case cases[] = {
        // Each row's V moves past the others; the last one's onto row 1's new V.
        {"UPDATE P SET V = IIf(ID = " + n + ", 1 + " + n + ", V + " + n + ")", 3022},
        {"UPDATE P SET V = IIf(ID = " + n + ", 1 + " + n + ", V + " + n + "), W = W & 'x' " +
             "WHERE ID > 0",
         3022},
        {"UPDATE P INNER JOIN Q ON P.ID = Q.ID SET P.V = IIf(P.ID = " + n + ", 1 + " + n +
             ", P.V + " + n + ")",
         3022},
        // Only the last row has a child, which the relationship keeps.
        {"DELETE FROM P", 3200},
    };
    testing::TempDir dir;
    const std::string path = dir.file("undo.mdb");
    Database db = DBEngine::instance().CreateDatabase(path);
    db.Execute("CREATE TABLE P (ID LONG CONSTRAINT PrimaryKey PRIMARY KEY, V LONG, W TEXT(100))");
    db.Execute("CREATE UNIQUE INDEX ByV ON P (V)");
    db.Execute("CREATE TABLE Q (ID LONG)");
    db.Execute("CREATE TABLE C (ID LONG, PID LONG CONSTRAINT ParentOfC REFERENCES P (ID))");
    Workspace ws = DBEngine::instance().Workspaces(0);
    ws.BeginTrans();
    for (int id = 1; id <= kRows; ++id) {
        const std::string i = std::to_string(id);
        db.Execute("INSERT INTO P VALUES (" + i + ", " + i + ", '" + std::string(80, 'w') + i +
                   "')");
        db.Execute("INSERT INTO Q VALUES (" + i + ")");
    }
    db.Execute("INSERT INTO C VALUES (1, " + n + ")");
    ws.CommitTrans();
    const std::string before = testing::queryText(db, "SELECT * FROM P ORDER BY ID");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        ws.BeginTrans();
        db.Execute("DELETE FROM Q WHERE ID = -1");  // a change of the transaction before it
        EXPECT_EQ(testing::errorOf([&] { db.Execute(c.statement); }), c.error);
        EXPECT_EQ(testing::queryText(db, "SELECT * FROM P ORDER BY ID"), before);
        db.Execute("INSERT INTO Q VALUES (-2)");  // the transaction goes on
        ws.CommitTrans();
        EXPECT_EQ(testing::queryText(db, "SELECT Count(*) FROM Q WHERE ID = -2"), "1|\n");
        db.Execute("DELETE FROM Q WHERE ID = -2");
    }
    db.Close();
    EXPECT_EQ(testing::problemsOf(path), std::vector<std::string>{});
}

}  // namespace
}  // namespace tabrook

// Equality joins no index serves, run with too little memory for the inner table's hash: the
// outer rows are joined in batches, and every kind of join gives the rows, in the same order, of
// a run with memory to spare and of the nested loop that tests every pair.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dao/dao.h"
#include "tests/support/fixture_files.h"
#include "tests/support/query_run.h"

namespace tabrook {
namespace {

std::string sqlText(const std::string& s) {
    return s.empty() ? "Null" : "'" + s + "'";
}

class BatchedJoin : public ::testing::Test {
  protected:
    void SetUp() override {
        Database db = DBEngine::instance().CreateDatabase(path);
        db.Execute("CREATE TABLE Orders (ID LONG, CustK LONG, Code TEXT(10), Amount DOUBLE)");
        db.Execute("CREATE TABLE Custs (ID LONG, K LONG, Code TEXT(10), Name TEXT(20))");
        Workspace ws = DBEngine::instance().Workspaces(0);
        ws.BeginTrans();
        for (int id = 1; id <= 500; ++id) {
            const std::string k = id % 23 == 0 ? "Null" : std::to_string(id % 90);
            const std::string code =
                id % 19 == 0 ? "" : (id % 2 ? "c" : "C") + std::to_string(id % 40);
            db.Execute("INSERT INTO Orders VALUES (" + std::to_string(id) + ", " + k + ", " +
                       sqlText(code) + ", " + std::to_string((id % 60) / 2.0) + ")");
        }
        // Keys repeat (up to three rows a key) and rows lie in an order unlike their ids.
        for (int n = 0; n < 160; ++n) {
            const int id = (n * 37) % 160 + 1;
            const std::string k = id % 13 == 0 ? "Null" : std::to_string(id % 70);
            const std::string code = id % 17 == 0 ? "" : "c" + std::to_string(id % 50);
            db.Execute("INSERT INTO Custs VALUES (" + std::to_string(id) + ", " + k + ", " +
                       sqlText(code) + ", 'cust" + std::to_string(id) + "')");
        }
        ws.CommitTrans();
        db.Close();
    }

    testing::TempDir dir;
    std::string path = dir.file("b.mdb");
};

TEST_F(BatchedJoin, EveryKindOfJoinGivesTheRowsOfAHashAndOfTheNestedLoop) {
    // Each query, and the same with the inner key hidden from the planner (`+ 0` or `& ''`), which
    // tests every pair in a nested loop.
    const std::pair<std::string, std::string> cases[] = {
        {"SELECT o.ID, c.ID FROM Orders o INNER JOIN Custs c ON c.K = o.CustK",
         "SELECT o.ID, c.ID FROM Orders o INNER JOIN Custs c ON c.K + 0 = o.CustK"},
        {"SELECT o.ID, c.Name FROM Orders o LEFT JOIN Custs c ON c.K = o.CustK",
         "SELECT o.ID, c.Name FROM Orders o LEFT JOIN Custs c ON c.K + 0 = o.CustK"},
        {"SELECT c.Name, o.ID FROM Custs c RIGHT JOIN Orders o ON c.K = o.CustK",
         "SELECT c.Name, o.ID FROM Custs c RIGHT JOIN Orders o ON c.K + 0 = o.CustK"},
        // Text keys compare without regard to case; a condition on the inner table alone.
        {"SELECT o.ID, c.ID FROM Orders o INNER JOIN Custs c ON c.Code = o.Code WHERE c.ID > 40",
         "SELECT o.ID, c.ID FROM Orders o INNER JOIN Custs c ON c.Code & '' = o.Code WHERE c.ID "
         "> 40"},
        // A left join's rows without a match, a condition on both tables after the join.
        {"SELECT o.ID, c.ID FROM Orders o LEFT JOIN Custs c ON c.Code = o.Code WHERE c.ID Is Null "
         "OR c.ID < o.ID",
         "SELECT o.ID, c.ID FROM Orders o LEFT JOIN Custs c ON c.Code & '' = o.Code WHERE c.ID Is "
         "Null OR c.ID < o.ID"},
        // A comma join, with a filter on the outer table.
        {"SELECT o.ID, c.ID FROM Orders o, Custs c WHERE c.K = o.CustK AND o.Amount > 10",
         "SELECT o.ID, c.ID FROM Orders o, Custs c WHERE c.K + 0 = o.CustK AND o.Amount > 10"},
        // Two joins in batches, one feeding the other.
        {"SELECT o.ID, c.ID, d.ID FROM (Orders o INNER JOIN Custs c ON c.K = o.CustK) LEFT JOIN "
         "Custs d ON d.Code = c.Code",
         "SELECT o.ID, c.ID, d.ID FROM (Orders o INNER JOIN Custs c ON c.K + 0 = o.CustK) LEFT "
         "JOIN Custs d ON d.Code & '' = c.Code"},
        // Probes of another number type (halves match nothing), and worked out from text.
        {"SELECT o.ID, c.ID FROM Orders o INNER JOIN Custs c ON c.K = o.Amount",
         "SELECT o.ID, c.ID FROM Orders o INNER JOIN Custs c ON c.K + 0 = o.Amount"},
        {"SELECT o.ID, c.ID FROM Orders o INNER JOIN Custs c ON c.K = Val(Mid(o.Code & '', 2))",
         "SELECT o.ID, c.ID FROM Orders o INNER JOIN Custs c ON c.K + 0 = Val(Mid(o.Code & '', "
         "2))"},
        {"SELECT c.K, Count(*), Sum(o.Amount) FROM Orders o INNER JOIN Custs c ON c.K = o.CustK "
         "GROUP BY c.K",
         "SELECT c.K, Count(*), Sum(o.Amount) FROM Orders o INNER JOIN Custs c ON c.K + 0 = "
         "o.CustK GROUP BY c.K"},
        // TOP stops the join part-way through a batch.
        {"SELECT TOP 7 o.ID, c.ID FROM Orders o INNER JOIN Custs c ON c.K = o.CustK",
         "SELECT TOP 7 o.ID, c.ID FROM Orders o INNER JOIN Custs c ON c.K + 0 = o.CustK"},
    };
    for (const auto& [hashed, nested] : cases) {
        SCOPED_TRACE(hashed);
        const auto roomy = testing::runSelect(path, hashed, size_t(1) << 30);
        EXPECT_EQ(roomy.spills, 0u);
        ASSERT_FALSE(roomy.rows.empty());
        EXPECT_EQ(roomy.rows, testing::runSelect(path, nested, size_t(1) << 30).rows);
        // 3,000 bytes: a few outer rows a batch, the pairs spilled to temporary files.
        const auto tight = testing::runSelect(path, hashed, 3000);
        EXPECT_GT(tight.spills, 0u);
        EXPECT_EQ(tight.rows, roomy.rows);
    }
}

}  // namespace
}  // namespace tabrook

// GROUP BY, DISTINCT, UNION, ORDER BY, TOP and crosstabs with rows that outgrow the memory given to
// the query: the groups past the budget, or the rows to deduplicate, sort or count before a cut, go
// through temporary files and come back merged, so the rows (their order, every aggregate
// including First and Last, HAVING, which of equal rows is kept, the ties TOP keeps) are those of
// a run with memory to spare.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/dao/dao.h"
#include "tests/support/fixture_files.h"
#include "tests/support/query_run.h"

namespace tabrook {
namespace {

class SpilledRows : public ::testing::Test {
  protected:
    void SetUp() override {
        path = dir.file("g.mdb");
        Database db = DBEngine::instance().CreateDatabase(path);
        db.Execute("CREATE TABLE Sales (ID LONG, Region TEXT(20), Shop LONG, Amount DOUBLE)");
        Workspace ws = DBEngine::instance().Workspaces(0);
        ws.BeginTrans();
        for (int i = 0; i < 3000; ++i) {
            // Regions differ in case only now and then: they group together.
            const std::string region =
                std::string(i % 7 ? "region" : "REGION") + std::to_string((i * 37) % 400);
            db.Execute("INSERT INTO Sales VALUES (" + std::to_string(i) + ", '" + region + "', " +
                       (i % 13 ? std::to_string(i % 50) : std::string("Null")) + ", " +
                       std::to_string((i * 7919) % 1000 / 10.0) + ")");
        }
        ws.CommitTrans();
        db.Close();
    }

    // The rows of `sql` run with `memory` bytes for its groups; `spilled` says whether they
    // went to temporary files.
    std::vector<std::string> run(const std::string& sql, size_t memory, bool& spilled) {
        testing::QueryRun run = testing::runSelect(path, sql, memory);
        spilled = run.spills > 0;
        return std::move(run.rows);
    }

    testing::TempDir dir;
    std::string path;
};

TEST_F(SpilledRows, SpilledRowsGiveTheRowsHeldInMemoryGive) {
    const char* queries[] = {
        "SELECT Region, Count(*), Count(Shop), Sum(Amount), Avg(Amount), Min(ID), Max(ID), "
        "First(ID), Last(ID), First(Shop), Last(Shop) FROM Sales GROUP BY Region",
        "SELECT Shop, Region, StDev(Amount), VarP(Amount) FROM Sales GROUP BY Shop, Region",
        "SELECT Region, Sum(Amount) FROM Sales WHERE ID > 100 GROUP BY Region HAVING Count(*) > 7 "
        "ORDER BY Sum(Amount) DESC, Region",
        "SELECT UCase(Region), Shop Mod 5, Count(*) FROM Sales GROUP BY UCase(Region), Shop Mod 5",
        // Regions equal but for case: the first one met is kept.
        "SELECT DISTINCT Region, Shop FROM Sales",
        "SELECT DISTINCT Region FROM Sales WHERE ID > 10 ORDER BY Region DESC",
        "SELECT Region, Shop FROM Sales WHERE ID < 2000 UNION SELECT Region, Shop Mod 10 FROM "
        "Sales",
        "SELECT Shop FROM Sales UNION ALL SELECT ID FROM Sales WHERE ID < 500 UNION SELECT Shop + "
        "1 "
        "FROM Sales ORDER BY 1",
        // Sorted or cut after the rows are made: ORDER BY of groups, of DISTINCT rows and of a
        // UNION, TOP n PERCENT with and without ORDER BY, TOP with ties.
        "SELECT Region, Count(*) AS N, Sum(Amount) FROM Sales GROUP BY Region ORDER BY "
        "Sum(Amount) DESC, Region",
        "SELECT TOP 120 Region, Count(*) FROM Sales GROUP BY Region ORDER BY Count(*) DESC",
        "SELECT Region, Shop, Count(*) FROM Sales GROUP BY Region, Shop ORDER BY Region, Shop",
        "SELECT TOP 50 Region, Min(ID) FROM Sales GROUP BY Region, Shop ORDER BY Region",
        "SELECT DISTINCT TOP 80 Shop, Region FROM Sales ORDER BY Region DESC, Shop",
        "SELECT DISTINCT TOP 70 Region, Shop FROM Sales ORDER BY Region",
        "SELECT DISTINCT Shop, Region FROM Sales GROUP BY Shop, Region, ID Mod 2 ORDER BY Region",
        "SELECT TOP 10 PERCENT ID, Region, Amount FROM Sales ORDER BY Amount DESC",
        "SELECT TOP 5 PERCENT Region, Shop FROM Sales WHERE ID > 7",
        "SELECT DISTINCT TOP 30 PERCENT Region FROM Sales",
        "SELECT TOP 25 PERCENT Shop, ID FROM Sales WHERE ID < 1500 UNION ALL SELECT Shop, ID FROM "
        "Sales WHERE ID >= 2500 ORDER BY Shop DESC, ID",
        "SELECT Region, Amount FROM Sales UNION ALL SELECT Region, Shop FROM Sales ORDER BY 2, 1",
        // A crosstab's cells wait in a row store; its rows are made as the headings come.
        "TRANSFORM Sum(Amount) SELECT Region, Count(*) FROM Sales GROUP BY Region PIVOT Shop",
        "TRANSFORM Max(ID) SELECT Region FROM Sales WHERE ID > 5 GROUP BY Region HAVING "
        "Max(ID) > 2700 PIVOT Shop Mod 4 IN (3, 1)",
        "TRANSFORM Count(*) SELECT DISTINCT Shop Mod 3 AS S FROM Sales GROUP BY Region, Shop "
        "PIVOT ID Mod 2",
    };
    for (const char* sql : queries) {
        SCOPED_TRACE(sql);
        bool spilled = true, spilledSmall = false;
        const auto want = run(sql, size_t(1) << 30, spilled);
        EXPECT_FALSE(spilled);
        ASSERT_GT(want.size(), size_t(50));
        EXPECT_EQ(run(sql, 4096, spilledSmall), want);
        EXPECT_TRUE(spilledSmall);
    }
}

TEST_F(SpilledRows, DistinctKeepsTheFirstOfRowsEqualButForCase) {
    // IDs i and i + 400 share a region number; 400 is 1 more than a multiple of 7, so where one of
    // the two is a multiple of 7 their regions differ in case.
    std::vector<std::string> want;
    for (int i = 0; i < 10; ++i)
        want.push_back(std::string(i % 7 ? "region" : "REGION") + std::to_string((i * 37) % 400) +
                       "|");
    std::sort(want.begin(), want.end(), [](std::string a, std::string b) {
        for (auto* t : {&a, &b})
            for (char& ch : *t) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        return a < b;
    });
    const char* queries[] = {
        "SELECT DISTINCT Region FROM Sales WHERE ID < 10 OR (ID >= 400 AND ID < 410)",
        "SELECT Region FROM Sales WHERE ID < 10 UNION SELECT Region FROM Sales WHERE ID >= 400 "
        "AND ID < 410",
    };
    for (const char* sql : queries)
        for (size_t memory : {size_t(1) << 30, size_t(200)}) {
            SCOPED_TRACE(std::string(sql) + ", " + std::to_string(memory) + " bytes");
            bool spilled = false;
            EXPECT_EQ(run(sql, memory, spilled), want);
            EXPECT_EQ(spilled, memory < 1000);
        }
}

}  // namespace
}  // namespace tabrook

// GROUP BY with groups that outgrow the memory given to the query: the groups past the budget go
// through temporary files and come back merged with those held, so the rows (their order, every
// aggregate including First and Last, HAVING) are those of a run with memory to spare.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dao/dao.h"
#include "engine/sql/executor.h"
#include "engine/sql/sql_engine.h"
#include "engine/storage/jet_file.h"
#include "engine/storage/vfs.h"
#include "engine/value/text_form.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

class GroupSpill : public ::testing::Test {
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
        auto jet = JetFile::open(posixVfs(), path, true);
        const sql::Statement statement = sql::parse(sql);
        sql::Binder binder{*jet, statement.parameters, {}};
        auto plan = binder.bindSelect(*std::get<sql::SelectPtr>(statement.body));
        sql::QueryContext ctx{*jet};
        ctx.sortMemory = memory;
        const sql::ResultSet result = sql::runQuery(*plan, ctx);
        spilled = ctx.groupingsSpilled > 0;
        std::vector<std::string> rows;
        for (const sql::Row& r : result.rows) {
            std::string line;
            for (const Value& v : r) line += textOf(v) + "|";
            rows.push_back(line);
        }
        return rows;
    }

    testing::TempDir dir;
    std::string path;
};

TEST_F(GroupSpill, SpilledGroupsGiveTheRowsOfGroupsHeldInMemory) {
    const char* queries[] = {
        "SELECT Region, Count(*), Count(Shop), Sum(Amount), Avg(Amount), Min(ID), Max(ID), "
        "First(ID), Last(ID), First(Shop), Last(Shop) FROM Sales GROUP BY Region",
        "SELECT Shop, Region, StDev(Amount), VarP(Amount) FROM Sales GROUP BY Shop, Region",
        "SELECT Region, Sum(Amount) FROM Sales WHERE ID > 100 GROUP BY Region HAVING Count(*) > 7 "
        "ORDER BY Sum(Amount) DESC, Region",
        "SELECT UCase(Region), Shop Mod 5, Count(*) FROM Sales GROUP BY UCase(Region), Shop Mod 5",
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

}  // namespace
}  // namespace tabrook

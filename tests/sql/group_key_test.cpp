// GROUP BY and DISTINCT put together the keys the values' comparison finds equal, whatever their
// kind or form: text differing only in case, numbers of different kinds with one value, -0 and 0,
// Nulls. The groups, their counts and their order are worked out here from the rows read
// unsorted, with and without a sort memory small enough to send groups to temporary files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/dao/dao.h"
#include "engine/sql/expr/operators.h"
#include "tests/support/fixture_files.h"
#include "tests/support/query_run.h"
#include "tests/support/sort_memory_scope.h"

namespace tabrook {
namespace {

TEST(GroupKeys, EqualValuesOfAnyKindOrCaseMakeOneGroup) {
    testing::TempDir dir;
    const std::string path = dir.file("g.mdb");
    {
        Database db = DBEngine::instance().CreateDatabase(path);
        db.Execute("CREATE TABLE T (ID LONG, L LONG, D DOUBLE, C CURRENCY, S TEXT(10))");
        const char* texts[] = {"'abc'", "'ABC'", "'Abc'", "'abd'", "Null", "''", "'ABD'"};
        const char* doubles[] = {"1", "-0.0", "0", "1.5", "Null", "2"};
        for (int id = 1; id <= 300; ++id)
            db.Execute("INSERT INTO T VALUES (" + std::to_string(id) + ", " +
                       (id % 13 == 0 ? std::string("Null") : std::to_string(id % 4)) + ", " +
                       doubles[id % 6] + ", " + std::to_string(id % 3) + ", " + texts[id % 7] +
                       ")");
        db.Close();
    }
    // A key mixing Long, Double and Currency values; text keys alone and after a number.
    const std::string keys[] = {
        "IIf(ID Mod 3 = 0, L, IIf(ID Mod 3 = 1, D, C))",
        "S",
        "L, S",
        "D",
    };
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        // The key values of every row, in table order, and the groups they make by comparison.
        const auto rows = testing::runSelect(path, "SELECT " + key + " FROM T", 64 << 20);
        auto values = [&](const std::string& sql) {
            std::vector<std::vector<Value>> out;
            Database db = DBEngine::instance().OpenDatabase(path);
            Recordset rs = db.OpenRecordset(sql, dbOpenSnapshot);
            for (; !rs.Eof(); rs.MoveNext()) {
                std::vector<Value> row;
                for (int i = 0; i < rs.Fields().Count(); ++i)
                    row.push_back(rs.Fields()[i].GetValue());
                out.push_back(row);
            }
            rs.Close();
            db.Close();
            return out;
        };
        std::vector<std::pair<std::vector<Value>, int>> groups;
        for (const auto& row : values("SELECT " + key + " FROM T")) {
            auto same = [&](const auto& g) {
                for (size_t i = 0; i < row.size(); ++i)
                    if (sql::compareForSort(g.first[i], row[i]) != 0) return false;
                return true;
            };
            auto found = std::find_if(groups.begin(), groups.end(), same);
            if (found == groups.end())
                groups.emplace_back(row, 1);
            else
                ++found->second;
        }
        std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
            for (size_t i = 0; i < a.first.size(); ++i)
                if (const int c = sql::compareForSort(a.first[i], b.first[i])) return c < 0;
            return false;
        });
        ASSERT_EQ(rows.rows.size(), 300u);
        ASSERT_GT(groups.size(), 2u);
        // Counts in key order: the engine's groups must be the same, in the same order.
        std::vector<std::string> wantCounts;
        for (const auto& g : groups) wantCounts.push_back(std::to_string(g.second) + "|");
        for (const size_t memory : {size_t(64) << 20, size_t(200)}) {
            SCOPED_TRACE(memory);
            EXPECT_EQ(
                testing::runSelect(path, "SELECT Count(*) FROM T GROUP BY " + key, memory).rows,
                wantCounts);
            EXPECT_EQ(
                testing::runSelect(path, "SELECT DISTINCT " + key + " FROM T", memory).rows.size(),
                groups.size());
        }
    }
}

}  // namespace
}  // namespace tabrook

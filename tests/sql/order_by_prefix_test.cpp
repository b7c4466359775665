// ORDER BY sorts on a summary of its first keys before it compares rows: over numbers of every
// kind, Nulls, -0, ties, text and descending keys, the rows come in the order a stable sort by the
// values' own comparison gives, worked out here from the rows read unsorted.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/dao/dao.h"
#include "engine/sql/expr/operators.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

class OrderByPrefix : public ::testing::Test {
  protected:
    void SetUp() override {
        db = DBEngine::instance().CreateDatabase(dir.file("o.mdb"));
        db.Execute(
            "CREATE TABLE T (ID LONG, L LONG, D DOUBLE, C CURRENCY, S TEXT(10), Dt DATETIME)");
        Workspace ws = DBEngine::instance().Workspaces(0);
        ws.BeginTrans();
        const char* doubles[] = {"-0.0", "0", "1.5", "-1.5", "1E+300", "-1E+300", "Null", "2", "3"};
        // The first two (and the last two) are apart by 0.0001, which their doubles lose.
        const char* currencies[] = {"CCur(900000000000000) + CCur(0.0002)",
                                    "CCur(900000000000000) + CCur(0.0001)",
                                    "-0.0001",
                                    "0",
                                    "Null",
                                    "CCur(-900000000000000) - CCur(0.0001)",
                                    "CCur(-900000000000000) - CCur(0.0002)"};
        for (int id = 1; id <= 240; ++id) {
            const std::string l = id % 11 == 0 ? "Null" : std::to_string((id * 7) % 13 - 6);
            const std::string text =
                id % 9 == 0 ? "Null" : "'" + std::string(1, char('a' + id % 5)) + "'";
            db.Execute("INSERT INTO T VALUES (" + std::to_string(id) + ", " + l + ", " +
                       doubles[id % 9] + ", " + currencies[id % 7] + ", " + text + ", " +
                       (id % 10 == 0 ? std::string("Null")
                                     : "#1/" + std::to_string(id % 28 + 1) + "/1990#") +
                       ")");
        }
        ws.CommitTrans();
    }
    void TearDown() override { db.Close(); }

    // The IDs of `keys` (a comma list with ASC / DESC) sorted stably here by compareForSort.
    std::vector<int> workedOut(const std::vector<std::pair<std::string, bool>>& keys) {
        std::string select = "SELECT ID";
        for (const auto& [expr, descending] : keys) select += ", " + expr;
        Recordset rs = db.OpenRecordset(select + " FROM T", dbOpenSnapshot);
        std::vector<std::vector<Value>> rows;
        for (; !rs.Eof(); rs.MoveNext()) {
            std::vector<Value> row;
            for (int i = 0; i < rs.Fields().Count(); ++i) row.push_back(rs.Fields()[i].GetValue());
            rows.push_back(row);
        }
        rs.Close();
        std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
            for (size_t k = 0; k < keys.size(); ++k) {
                int c = sql::compareForSort(a[k + 1], b[k + 1]);
                if (keys[k].second) c = -c;
                if (c != 0) return c < 0;
            }
            return false;
        });
        std::vector<int> ids;
        for (const auto& r : rows) ids.push_back(r[0].asLong());
        return ids;
    }

    std::vector<int> sorted(const std::vector<std::pair<std::string, bool>>& keys) {
        std::string order;
        for (const auto& [expr, descending] : keys)
            order += (order.empty() ? "" : ", ") + expr + (descending ? " DESC" : "");
        Recordset rs = db.OpenRecordset("SELECT ID FROM T ORDER BY " + order, dbOpenSnapshot);
        std::vector<int> ids;
        for (; !rs.Eof(); rs.MoveNext()) ids.push_back(rs.Fields()[0].GetValue().asLong());
        rs.Close();
        return ids;
    }

    testing::TempDir dir;
    Database db{nullptr};
};

TEST_F(OrderByPrefix, RowsComeInTheOrderOfAStableSortByValue) {
    const std::vector<std::vector<std::pair<std::string, bool>>> cases = {
        {{"D", false}},
        {{"D", true}},
        {{"C", false}},  // currencies whose doubles round alike
        {{"C", true}},
        {{"Dt", true}},
        {{"L", false}, {"D", true}},
        {{"L", true}, {"C", false}},
        {{"L", false}, {"S", false}},  // a second key with no summary
        {{"S", false}, {"L", false}},  // a first key with no summary
        {{"L", false}, {"D", false}, {"ID", true}},
        // Kinds mixed in one key: Long, Currency and Double compared by value.
        {{"IIf(ID Mod 3 = 0, C, IIf(ID Mod 3 = 1, L, D))", false}},
        {{"IIf(ID Mod 2 = 0, L, S)", false}, {"ID", false}},  // numbers, then text
    };
    for (const auto& keys : cases) {
        SCOPED_TRACE(keys[0].first + (keys.size() > 1 ? ", " + keys[1].first : ""));
        const auto want = workedOut(keys);
        ASSERT_EQ(want.size(), 240u);
        EXPECT_EQ(sorted(keys), want);
    }
}

}  // namespace
}  // namespace tabrook

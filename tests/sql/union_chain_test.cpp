// UNION chains of three and more SELECTs: each member's rows come once, a member's own DISTINCT
// and TOP apply to its rows, and one UNION without ALL removes duplicates from the whole result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dao/dao.h"
#include "engine/value/text_form.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

class UnionChain : public ::testing::Test {
  protected:
    void SetUp() override {
        db = DBEngine::instance().CreateDatabase(dir.file("u.mdb"));
        db.Execute("CREATE TABLE T (A LONG)");
        for (int v : {1, 1, 2}) db.Execute("INSERT INTO T VALUES (" + std::to_string(v) + ")");
    }
    void TearDown() override { db.Close(); }

    std::string values(const std::string& sql) {
        std::string out;
        Recordset rs = db.OpenRecordset(sql, dbOpenSnapshot);
        for (; !rs.Eof(); rs.MoveNext()) out += textOf(rs.Fields()[0].GetValue()) + " ";
        rs.Close();
        return out;
    }

    testing::TempDir dir;
    Database db{nullptr};
};

TEST_F(UnionChain, EachMemberGivesItsRowsOnce) {
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT A FROM T UNION ALL SELECT A FROM T UNION ALL SELECT A + 10 FROM T",
         "1 1 2 1 1 2 11 11 12 "},
        {"SELECT A FROM T UNION ALL SELECT A FROM T UNION ALL SELECT A FROM T UNION ALL SELECT A "
         "FROM T ORDER BY 1",
         "1 1 1 1 1 1 1 1 2 2 2 2 "},
        {"SELECT DISTINCT A FROM T UNION ALL SELECT A FROM T WHERE A = 2", "1 2 2 "},
        {"SELECT A FROM T UNION ALL SELECT DISTINCT A FROM T UNION ALL SELECT TOP 1 A FROM T",
         "1 1 2 1 2 1 "},
        {"SELECT A FROM T UNION ALL SELECT A + 1 FROM T UNION SELECT A + 2 FROM T", "1 2 3 4 "},
    };
    for (const auto& [sql, want] : cases) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(values(sql), want);
    }
}

}  // namespace
}  // namespace tabrook

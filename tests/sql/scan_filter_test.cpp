// A scan's filters on number fields, which are tested on the stored bytes: for each number type,
// each comparison and constants of several kinds, either way round, the rows are those the same
// comparison selects when made on a computed value (`field + 0`), Nulls included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dao/dao.h"
#include "engine/value/text_form.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

class ScanFilter : public ::testing::Test {
  protected:
    void SetUp() override {
        db = DBEngine::instance().CreateDatabase(dir.file("f.mdb"));
        db.Execute(
            "CREATE TABLE N (ID LONG, B BYTE, I SHORT, L LONG, S SINGLE, D DOUBLE, C CURRENCY, "
            "T TEXT(10))");
        const char* rows[] = {
            "1, 0, 0, 0, 0, 0, 0, 'a'",
            "2, 1, -1, -70000, -0.5, -2.5, -3.25, 'b'",
            "3, 7, 7, 7, 7, 7, 7, 'c'",
            "4, 255, 32767, 2147483647, 1.5, 1E+300, 922337203685477, 'd'",
            "5, Null, Null, Null, Null, Null, Null, Null",
            "6, 8, -32768, -2147483648, 0.1, 0.1, 0.1, 'f'",
            "7, 6, 6, 6, 6.5, 6.999, 7.0001, 'g'",
        };
        for (const char* r : rows) db.Execute(std::string("INSERT INTO N VALUES (") + r + ")");
    }
    void TearDown() override { db.Close(); }

    std::string ids(const std::string& where) {
        std::string out;
        Recordset rs = db.OpenRecordset("SELECT ID FROM N WHERE " + where, dbOpenSnapshot);
        for (; !rs.Eof(); rs.MoveNext()) out += textOf(rs.Fields()[0].GetValue()) + " ";
        rs.Close();
        return out;
    }

    testing::TempDir dir;
    Database db{nullptr};
};

TEST_F(ScanFilter, StoredBytesCompareAsComputedValuesDo) {
    const char* fields[] = {"B", "I", "L", "S", "D", "C"};
    const char* ops[] = {"=", "<>", "<", "<=", ">", ">="};
    const char* constants[] = {"7", "0", "-1", "6.5", "0.1", "70000", "-2147483648", "255"};
    int nonEmpty = 0;
    for (const char* f : fields)
        for (const char* op : ops)
            for (const char* c : constants) {
                const std::string field = f, constant = c;
                const std::string want = ids(field + " + 0 " + op + " " + constant);
                SCOPED_TRACE(field + " " + op + " " + constant);
                EXPECT_EQ(ids(field + " " + op + " " + constant), want);
                // Mirrored: the constant on the left.
                const std::string mirrored = ids("0 + " + field + " " + op + " " + constant);
                EXPECT_EQ(mirrored, want);
                EXPECT_EQ(ids(constant + " " + op + " " + field),
                          ids(constant + " " + op + " " + field + " + 0"));
                if (!want.empty()) ++nonEmpty;
            }
    EXPECT_GT(nonEmpty, 100);
    // Two filters in a row, then a text filter: each stage sees the fields it reads.
    EXPECT_EQ(ids("I > 0 AND D < 7 AND T <> 'x'"), "7 ");
    EXPECT_EQ(ids("L >= 0 AND C > 0 AND S < 7"), "4 7 ");
}

}  // namespace
}  // namespace tabrook

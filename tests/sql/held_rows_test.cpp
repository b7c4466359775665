// Query rows held past the sort memory: every kind of value comes back exactly from the temporary
// file, in any order of reading; a snapshot over more rows than a tiny budget reads forwards,
// backwards and by bookmark as the one held in memory does; a temporary file that cannot be made
// or written is a clear engine error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engine/dao/dao.h"
#include "engine/sql/row_store.h"
#include "engine/sql/sql_engine.h"
#include "engine/storage/jet_file.h"
#include "engine/storage/vfs.h"
#include "engine/value/engine_error.h"
#include "tests/support/fixture_files.h"
#include "tests/support/sort_memory_scope.h"

namespace tabrook {
namespace {

// Checks rows that outgrow their memory budget at two levels. The HeldRows tests push rows
// straight into a sql::RowStore, here those of everyKindRows, and compare what at() returns with
// what went in; one test hands the store a file opener that fails. The HeldSnapshot test goes
// through recordsets: it reads each query with the normal sort memory to get the expected rows,
// then repeats it with 4096 bytes and moves about in the result. Order matters there, as the
// expected rows must be read before the memory is cut.
std::vector<sql::Row> everyKindRows() {
    Guid guid;
    for (size_t i = 0; i < guid.bytes.size(); ++i) guid.bytes[i] = uint8_t(0xF0 ^ i);
    const std::string memo(70000, 'm');  // a long value, larger than a block
    std::vector<uint8_t> picture(50000);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint8_t(i * 31);
    const std::vector<sql::Row> kinds = {
        {Value()},
        {Value::boolean(true), Value::boolean(false)},
        {Value::byte(0), Value::byte(255)},
        {Value::integer(-32768), Value::integer(32767)},
        {Value::longInt(std::numeric_limits<int32_t>::min()), Value::longInt(-1)},
        {Value::currency(Currency{std::numeric_limits<int64_t>::min()}),
         Value::currency(Currency{922337203685477LL})},
        {Value::single(-0.0f), Value::single(3.4028235e38f), Value::single(1e-45f)},
        {Value::dbl(-1.7976931348623157e308), Value::dbl(5e-324), Value::dbl(0.1)},
        {Value::date(DateTime{-657434.0}), Value::date(DateTime{45000.999988426})},
        {Value::text(""), Value::text("short"), Value::text("Grüße, 東京 ✓")},
        {Value::text(memo)},
        {Value::binary({}), Value::binary({0, 1, 0xFF}), Value::binary(picture)},
        {Value::guid(guid)},
        {},  // a row of no values
        {Value(), Value::text("after a Null"), Value(), Value::longInt(7)},
    };
    // Enough copies for many blocks and more than the block cache holds.
    std::vector<sql::Row> rows;
    for (int copy = 0; copy < 40; ++copy)
        for (const sql::Row& r : kinds) {
            rows.push_back(r);
            // A running number, 1 to 600 over 40 copies of 15 kinds, makes otherwise equal copies
            // differ, so returning the wrong copy fails the comparison.
            rows.back().push_back(Value::longInt(int32_t(rows.size())));
        }
    return rows;
}

TEST(HeldRows, EveryValueKindComesBackFromTheFileInAnyOrder) {
    const std::vector<sql::Row> rows = everyKindRows();
    for (const size_t budget : {size_t(0), size_t(20000)}) {
        sql::RowStore store(budget);
        for (const sql::Row& r : rows) store.push_back(r);
        ASSERT_TRUE(store.spilled());
        ASSERT_EQ(store.size(), rows.size());
        EXPECT_GT(store.blockCount(), 8u);
        // Backwards first: the last rows are still waiting to be written then.
        for (size_t i = rows.size(); i-- > 0;) ASSERT_EQ(store.at(i), rows[i]) << "row " << i;
        for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(store.at(i), rows[i]) << "row " << i;
        // 389 shares no factor with the 600 rows, so the jumps 0, 389, 178, 567 and so on reach
        // each row exactly once, with successive reads far apart.
        for (size_t i = 0, j = 0; i < rows.size(); ++i, j = (j + 389) % rows.size())
            ASSERT_EQ(store.at(j), rows[j]) << "row " << j;
        EXPECT_THROW(store.at(rows.size()), std::out_of_range);
    }
    // The single's sign of zero and the double's bits are kept, not only their equality.
    sql::RowStore store(0);
    store.push_back({Value::single(-0.0f), Value::dbl(std::nan(""))});
    EXPECT_TRUE(std::signbit(store.at(0)[0].asSingle()));
    EXPECT_TRUE(std::isnan(store.at(0)[1].asDouble()));
}

// 1 MiB leaves about 1048 bytes for each of the 1000 rows, far more than a number and three
// letters need.
TEST(HeldRows, RowsWithinTheBudgetMakeNoFile) {
    sql::RowStore store(1 << 20);
    for (int i = 0; i < 1000; ++i) store.push_back({Value::longInt(i), Value::text("row")});
    EXPECT_FALSE(store.spilled());
    EXPECT_EQ(store.at(999)[0], Value::longInt(999));
}

TEST(HeldRows, ATemporaryFileThatFailsIsAnEngineError) {
    struct Case {
        const char* name;
        sql::RowStore::OpenFile open;
    };
    const Case cases[] = {
        {"cannot be made", [] { return static_cast<std::FILE*>(nullptr); }},
        {"cannot be written (disk full)", [] { return std::fopen("/dev/full", "w+"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql::RowStore store(100, c.open);
        try {
            // Many rows are pushed because stdio buffers its writes: /dev/full opens normally and
            // reports a full disk only when the buffer is flushed. The error must come out of
            // push_back, before anything is read.
            for (int i = 0; i < 100000; ++i) store.push_back({Value::text(std::string(100, 'x'))});
            FAIL() << "no error";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.number, 3183);
            EXPECT_NE(std::string(e.what()).find("temporary file"), std::string::npos);
        }
    }
}

// SetUp writes the tables and closes the database, so each later opening by path reads the stored
// rows under the sort memory in force at that moment.
class HeldSnapshot : public ::testing::Test {
  protected:
    static constexpr int kRows = 12000;  // past the rows a recordset reads at first

    void SetUp() override {
        path = dir.file("held.mdb");
        Database db = DBEngine::instance().CreateDatabase(path);
        db.Execute("CREATE TABLE Small (K LONG, Label TEXT(30))");
        db.Execute("CREATE TABLE Big (ID LONG, K LONG, Name TEXT(40), Notes MEMO, Paid CURRENCY)");
        Workspace ws = DBEngine::instance().Workspaces(0);
        ws.BeginTrans();
        for (int k = 0; k < 50; ++k)
            db.Execute("INSERT INTO Small VALUES (" + std::to_string(k) + ", 'label " +
                       std::to_string(k) + "')");
        // K runs over 0 to 52 while Small stops at 49, so the inner join drops some rows. Name is
        // a shuffle without repeats, since 7919 shares no factor with 12000 (row 1 gets 7919, row
        // 2 gets 3838), which leaves ORDER BY Name no ties. Notes is long in every 700th row, and
        // Null in the other rows whose number divides by 3.
        for (int i = 0; i < kRows; ++i) {
            const std::string notes = i % 700 == 0
                                          ? "'" + std::string(3000, char('a' + i % 26)) + "'"
                                          : (i % 3 ? "'note " + std::to_string(i) + "'" : "Null");
            db.Execute("INSERT INTO Big VALUES (" + std::to_string(i) + ", " +
                       std::to_string((i * 7) % 53) + ", 'name " +
                       std::to_string(i * 7919 % kRows) + "', " + notes + ", " +
                       std::to_string(i % 97) + ".25)");
        }
        ws.CommitTrans();
        db.Close();
    }

    using Rows = std::vector<std::vector<Value>>;

    static std::vector<Value> current(Recordset& rs) {
        std::vector<Value> row;
        for (int i = 0; i < rs.Fields().Count(); ++i) row.push_back(rs.Fields()[i].GetValue());
        return row;
    }

    // Keeps the rows in the order the recordset gives them, so comparing two results checks order
    // as well as content.
    Rows readForwards(const std::string& sql) {
        Database db = DBEngine::instance().OpenDatabase(path);
        Recordset rs = db.OpenRecordset(sql, dbOpenSnapshot);
        Rows rows;
        for (; !rs.Eof(); rs.MoveNext()) rows.push_back(current(rs));
        return rows;
    }

    testing::TempDir dir;
    std::string path;
};

TEST_F(HeldSnapshot, ReadsAsTheRowsHeldInMemoryForwardsBackwardsAndByBookmark) {
    const char* queries[] = {
        "SELECT a.*, b.Label FROM Big a INNER JOIN Small b ON a.K = b.K",
        "SELECT ID, Name & '/' & Len(Notes) AS Tag, Paid * 3 AS Triple, Notes FROM Big "
        "ORDER BY Name DESC",
        "SELECT K, Count(*), Sum(Paid), Max(Notes) FROM Big GROUP BY K",
        "SELECT DISTINCT K, ID Mod 300 FROM Big",
    };
    for (const char* sql : queries) {
        SCOPED_TRACE(sql);
        const Rows expected = readForwards(sql);
        ASSERT_GT(expected.size(), 40u);
        // Lives until the end of this pass of the loop, covering every read below but not the
        // expected rows of the next query.
        testing::SortMemoryScope tiny(4096);
        {  // the rows did go to the temporary file
            auto jet = JetFile::open(posixVfs(), path, true);
            sql::RowStore store;
            // The same query is run into a store the test owns, because that store can be asked
            // whether it spilled.
            sql::runSelect(*jet, sql::parse(sql), false, {}, SIZE_MAX, &store);
            EXPECT_TRUE(store.spilled());
            EXPECT_EQ(store.size(), expected.size());
        }
        ASSERT_EQ(readForwards(sql), expected);

        Database db = DBEngine::instance().OpenDatabase(path);
        Recordset rs = db.OpenRecordset(sql, dbOpenSnapshot);
        std::vector<std::pair<Bookmark, size_t>> marks;
        // Marks every 997th row and the last one: 0, 997 up to 11964 and then 11999 for a result
        // of 12000 rows, but just 0 and 52 for the 53 groups.
        for (size_t i = 0; !rs.Eof(); rs.MoveNext(), ++i)
            if (i % 997 == 0 || i + 1 == expected.size()) marks.emplace_back(rs.GetBookmark(), i);
        // The loop above ended past the last row, so this steps back onto it. In DAO a snapshot's
        // RecordCount is sure to be complete only once the last record has been visited.
        rs.MoveLast();
        EXPECT_EQ(rs.RecordCount(), int64_t(expected.size()));
        // The step back follows each comparison, so the first one is made on the row MoveLast
        // chose, and one more step after row 0 leads to Bof.
        for (size_t i = expected.size(); i-- > 0; rs.MovePrevious())
            ASSERT_EQ(current(rs), expected[i]) << "row " << i << " backwards";
        EXPECT_TRUE(rs.Bof());
        for (auto m = marks.rbegin(); m != marks.rend(); ++m) {
            rs.SetBookmark(m->first);
            ASSERT_EQ(current(rs), expected[m->second]) << "bookmark of row " << m->second;
        }
        rs.MoveFirst();
        EXPECT_EQ(current(rs), expected.front());
    }
}

}  // namespace
}  // namespace tabrook

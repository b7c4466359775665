// Peak memory of a snapshot read to its end: `load` writes Big (N rows) and Small (1,000 rows);
// `read` opens `SELECT a.*, b.X FROM Big a INNER JOIN Small b ON a.K = b.K` as a snapshot, reads
// every row (folding a checksum), then goes back to the first and the middle row; `query` reads
// the snapshot of a SELECT given on the command line to its end. Run `read` or `query` under
// /usr/bin/time -f %M for the peak resident set.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "engine/dao/dao.h"
#if __has_include("engine/sql/sort_memory.h")
#include "engine/sql/sort_memory.h"
// Lets the bench build against an engine without the sort memory header; the MEMORY_BYTES argument
// then has no effect.
#define HAVE_SORT_MEMORY 1
#endif

using namespace tabrook;

namespace {

// Starts from a new file each time; remove does nothing if there is none. All rows of both tables
// go into one transaction.
void load(const std::string& path, int64_t rows) {
    std::filesystem::remove(path);
    Database db = DBEngine::instance().CreateDatabase(path);
    db.Execute("CREATE TABLE Big (ID LONG, K LONG, Amount DOUBLE, Name TEXT(30))");
    db.Execute("CREATE TABLE Small (K LONG CONSTRAINT PrimaryKey PRIMARY KEY, X TEXT(20))");
    Workspace ws = DBEngine::instance().Workspaces(0);
    ws.BeginTrans();
    {
        // The enclosing block ends the life of both recordsets and their fields before the
        // transaction is committed.
        Recordset rs = db.OpenRecordset("Big", dbOpenTable);
        Fields f = rs.Fields();
        for (int64_t n = 0; n < rows; ++n) {
            rs.AddNew();
            f[0].SetValue(Value::longInt(int32_t(n)));
            // K runs over 0 to 999 and Small holds each of these once, so every Big row finds
            // exactly one partner and the join has as many rows as Big. Row 1 gets 919, row 2 gets
            // 838.
            f[1].SetValue(Value::longInt(int32_t(n * 7919 % 1000)));
            // Eighths are exact in a Double, and fold multiplies by 8 again to get a whole number:
            // row 5 stores 0.625 and folds as 5.
            f[2].SetValue(Value::dbl(double(n % 10007) / 8.0));
            f[3].SetValue(Value::text("name " + std::to_string(n * 31 % 1000003)));
            rs.Update();
        }
        Recordset small = db.OpenRecordset("Small", dbOpenTable);
        Fields s = small.Fields();
        for (int k = 0; k < 1000; ++k) {
            small.AddNew();
            s[0].SetValue(Value::longInt(k));
            s[1].SetValue(Value::text("x" + std::to_string(k)));
            small.Update();
        }
    }
    ws.CommitTrans();
}

// Mixes one value into the checksum. The multiplication after each step makes the result depend on
// the order of the values, and unsigned overflow simply wraps. Text counts by length and last
// byte: "x7" gives 2 * 131 + 55 = 317. A kind not tested here, Null included, counts as 0.
uint64_t fold(uint64_t sum, const Value& v) {
    uint64_t x = 0;
    if (v.kind() == Value::Kind::Long) x = uint64_t(v.asLong());
    if (v.kind() == Value::Kind::Double) x = uint64_t(v.asDouble() * 8);
    if (v.kind() == Value::Kind::Text) x = v.asText().size() * 131 + uint8_t(v.asText().back());
    return (sum ^ x) * 1099511628211ULL;
}

// The time covers opening the file, the full pass and the two moves back, which make the snapshot
// return to rows it has already passed.
int read(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    Database db = DBEngine::instance().OpenDatabase(path);
    Recordset rs = db.OpenRecordset("SELECT a.*, b.X FROM Big a INNER JOIN Small b ON a.K = b.K",
                                    dbOpenSnapshot);
    Fields f = rs.Fields();
    uint64_t sum = 1469598103934665603ULL;
    int64_t rows = 0;
    Bookmark middle;
    for (; !rs.Eof(); rs.MoveNext(), ++rows) {
        for (int i = 0; i < f.Count(); ++i) sum = fold(sum, f[i].GetValue());
        // Row 500,000 counted from 0 is the middle of the default 1,000,000. With 500,000 rows or
        // fewer the bookmark stays empty, the move below is skipped and "middle ID" repeats the
        // first ID.
        if (rows == 500000) middle = rs.GetBookmark();
    }
    rs.MoveFirst();
    const int32_t first = f[0].GetValue().asLong();
    if (!middle.empty()) rs.SetBookmark(middle);
    const int32_t atMiddle = f[0].GetValue().asLong();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "rows " << rows << " checksum " << sum << " first ID " << first << " middle ID "
              << atMiddle << " seconds " << seconds << "\n";
    return 0;
}

// Same pass and checksum as read(), without the moves back, so two runs of one SELECT can be
// compared by rows and checksum.
int query(const std::string& path, const std::string& sql) {
    const auto start = std::chrono::steady_clock::now();
    Database db = DBEngine::instance().OpenDatabase(path);
    Recordset rs = db.OpenRecordset(sql, dbOpenSnapshot);
    Fields f = rs.Fields();
    uint64_t sum = 1469598103934665603ULL;
    int64_t rows = 0;
    for (; !rs.Eof(); rs.MoveNext(), ++rows)
        for (int i = 0; i < f.Count(); ++i) sum = fold(sum, f[i].GetValue());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "rows " << rows << " checksum " << sum << " seconds " << seconds << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: tabrook-held-rows-bench load FILE [ROWS] | read FILE [MEMORY_BYTES] | "
                     "query FILE SQL [MEMORY_BYTES]\n";
        return 2;
    }
    const std::string verb = argv[1], path = argv[2];
    if (verb == "load") {
        load(path, argc > 3 ? std::atoll(argv[3]) : 1000000);
        return 0;
    }
    if (verb == "read") {
#ifdef HAVE_SORT_MEMORY
        // Has to be set before read() opens the snapshot, so that the limit holds for the whole
        // run.
        if (argc > 3) sql::setSortMemoryBytes(size_t(std::atoll(argv[3])));
#endif
        return read(path);
    }
    if (verb == "query" && argc > 3) {
#ifdef HAVE_SORT_MEMORY
        // The limit is the fourth argument here, as the SQL text takes the third.
        if (argc > 4) sql::setSortMemoryBytes(size_t(std::atoll(argv[4])));
#endif
        return query(path, argv[3]);
    }
    std::cerr << "unknown verb " << verb << "\n";
    return 2;
}

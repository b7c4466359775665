// SQLite's C API doing the index benchmark's work.
#include "bench/index_sqlite_side.h"

#include <sqlite3.h>

#include <chrono>
#include <stdexcept>

#include "bench/bench_measure.h"
#include "bench/bench_rows.h"

namespace tabrook::bench {
namespace {

// Passes the three codes that mean success: OK for ordinary calls, ROW and DONE for steps. Any
// other code throws with SQLite's own message.
void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

}  // namespace

// Prepares the statement once, before the clock starts, and binds a new key for each lookup. Keys
// and checksum follow tabrookLookups.
double sqliteLookups(const std::string& path, int64_t rows, int64_t lookups, bool onText, uint64_t& checksum) {
    sqlite3* db = nullptr;
    check(sqlite3_open(path.c_str(), &db), db, "open");
    sqlite3_stmt* select = nullptr;
    check(sqlite3_prepare_v2(db,
                             onText ? "SELECT quantity FROM Customers WHERE name = ?"
                                    : "SELECT quantity FROM Customers WHERE id = ?",
                             -1, &select, nullptr),
          db, "prepare");
    const auto start = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < lookups; ++i) {
        const BenchRow row = benchRow((i * 7777) % rows);
        // SQLITE_TRANSIENT makes SQLite copy the text, since row.name ends with this pass of the
        // loop.
        if (onText)
            sqlite3_bind_text(select, 1, row.name.c_str(), static_cast<int>(row.name.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_int(select, 1, row.id);
        if (sqlite3_step(select) == SQLITE_ROW) checksum += static_cast<uint64_t>(sqlite3_column_int(select, 0));
        // Needed before the next bind, which SQLite rejects on a statement still in the middle of
        // its rows.
        sqlite3_reset(select);
    }
    const double seconds = secondsSince(start);
    sqlite3_finalize(select);
    sqlite3_close(db);
    return seconds;
}

// No transaction is open, so the statement commits by itself and the time includes that commit.
// Duplicate names would make it fail and throw.
double sqliteCreateUniqueIndex(const std::string& path) {
    sqlite3* db = nullptr;
    check(sqlite3_open(path.c_str(), &db), db, "open");
    const auto start = std::chrono::steady_clock::now();
    check(sqlite3_exec(db, "CREATE UNIQUE INDEX uname ON Customers(name)", nullptr, nullptr, nullptr), db, "index");
    const double seconds = secondsSince(start);
    sqlite3_close(db);
    return seconds;
}

}  // namespace tabrook::bench

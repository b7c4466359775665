// SQLite's C API doing the benchmark's insert and scan.
#include "bench/sqlite_side.h"

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "bench/bench_measure.h"
#include "bench/bench_rows.h"

namespace tabrook::bench {
namespace {

// Fills a Customers table from benchRow and reads it back, timing each phase from before the file
// is opened until after it is closed. sqliteInsert must run before sqliteScan on the same path,
// since the scan expects the table to exist. check turns a failing SQLite code into a
// runtime_error that names the step. The stored forms and the additive checksum follow those of
// tabrookInsert and tabrookScan, so the sums can be compared.
void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

}  // namespace

// The file must not already hold a Customers table, or CREATE TABLE fails; the caller removes an
// old one first.
double sqliteInsert(const std::string& path, int64_t rows, bool indexed) {
    const auto start = std::chrono::steady_clock::now();
    sqlite3* db = nullptr;
    check(sqlite3_open(path.c_str(), &db), db, "open");
    check(sqlite3_exec(db,
                       "CREATE TABLE Customers (id INTEGER PRIMARY KEY, name TEXT, city TEXT, quantity INTEGER, "
                       "price INTEGER, ratio REAL, due REAL, active INTEGER, code INTEGER, note TEXT)",
                       nullptr, nullptr, nullptr),
          db, "create");
    // Created while the table is empty, so each insert also maintains the index and its cost falls
    // inside the measured time.
    if (indexed) check(sqlite3_exec(db, "CREATE INDEX name ON Customers(name)", nullptr, nullptr, nullptr), db, "index");
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO Customers VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr), db,
          "prepare");
    for (int64_t n = 0; n < rows; ++n) {
        const BenchRow row = benchRow(n);
        sqlite3_bind_int(insert, 1, row.id);
        sqlite3_bind_text(insert, 2, row.name.c_str(), static_cast<int>(row.name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, row.city.c_str(), static_cast<int>(row.city.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 4, row.quantity);
        sqlite3_bind_int64(insert, 5, row.priceScaled);
        sqlite3_bind_double(insert, 6, row.ratio);
        sqlite3_bind_double(insert, 7, row.when);
        // True is stored as -1, the value tabrookScan adds for a true Boolean.
        sqlite3_bind_int(insert, 8, row.active ? -1 : 0);
        sqlite3_bind_int(insert, 9, row.code);
        // sqlite3_reset keeps old bindings, so an empty note must be bound to null explicitly;
        // otherwise the previous row's note would be stored again.
        if (row.note.empty())
            sqlite3_bind_null(insert, 10);
        else
            sqlite3_bind_text(insert, 10, row.note.c_str(), static_cast<int>(row.note.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
    return secondsSince(start);
}

// Adds to checksum and rowsRead without clearing them, so the caller sets both to zero.
double sqliteScan(const std::string& path, uint64_t& checksum, int64_t& rowsRead) {
    const auto start = std::chrono::steady_clock::now();
    sqlite3* db = nullptr;
    check(sqlite3_open(path.c_str(), &db), db, "open");
    sqlite3_stmt* select = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT * FROM Customers", -1, &select, nullptr), db, "prepare");
    while (sqlite3_step(select) == SQLITE_ROW) {
        for (int c = 0; c < 10; ++c) {
            switch (sqlite3_column_type(select, c)) {
                // The cast wraps negative numbers: adding -1 lowers the sum by one.
                case SQLITE_INTEGER: checksum += static_cast<uint64_t>(sqlite3_column_int64(select, c)); break;
                case SQLITE_FLOAT: {
                    const double d = sqlite3_column_double(select, c);
                    uint64_t bits;
                    // Adds the exact bit pattern, so even a last-digit difference shows; 1.0 adds
                    // 0x3FF0000000000000.
                    std::memcpy(&bits, &d, 8);
                    checksum += bits;
                    break;
                }
                case SQLITE_TEXT: checksum += static_cast<uint64_t>(sqlite3_column_bytes(select, c)); break;
                // Nulls add nothing, as in tabrookScan.
                default: break;
            }
        }
        ++rowsRead;
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return secondsSince(start);
}

}  // namespace tabrook::bench

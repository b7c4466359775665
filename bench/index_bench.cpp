// tabrook-index-bench: N rows inserted with a primary key and a Text index in one transaction;
// K equality lookups on the Long key and on the Text key; a unique index made over N existing
// rows. SQLite's C API does the same in the same run. `--only PHASE` runs one phase alone, so
// that its process's peak memory is its own.
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>

#include "bench/bench_measure.h"
#include "bench/bench_rows.h"
#include "bench/index_sqlite_side.h"
#include "bench/sqlite_side.h"
#include "bench/tabrook_side.h"
#include "engine/dao/dao.h"

using namespace tabrook;
using namespace tabrook::bench;

namespace {

// Finds rows by key through one of the table's two indexes. Opening the file and choosing the
// index stay outside the time. The quantities found are added to checksum, which ties the result
// to the rows really read and lets it be compared with SQLite's.
double tabrookLookups(const std::string& path, int64_t rows, int64_t lookups, bool onText, uint64_t& checksum) {
    Database db = DBEngine::instance().OpenDatabase(path, true, true);
    Recordset rs = db.OpenRecordset("Customers", dbOpenTable);
    // SeekKey searches the index chosen here, so the key passed below must be of that index's
    // type: Text for "name", Long for "PrimaryKey".
    rs.SetIndex(onText ? "name" : "PrimaryKey");
    // Fetched once; the field follows the recordset's current row, so after each seek it gives the
    // found row's quantity.
    Field quantity = rs.Fields()["quantity"];
    const auto start = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < lookups; ++i) {
        // Strides through the table instead of walking it in order: with 1,000,000 rows the row
        // numbers are 0, 7777, 15554 and so on, wrapping to 3233 at i = 129. The key is generated
        // again from the number, so row 7777 is sought as id 7778. sqliteLookups uses the same
        // formula and must keep doing so for the checksums to agree.
        const BenchRow row = benchRow((i * 7777) % rows);
        if (onText)
            rs.SeekKey("=", {Value::text(row.name)});
        else
            rs.SeekKey("=", {Value::longInt(row.id)});
        if (!rs.NoMatch()) checksum += static_cast<uint64_t>(quantity.GetValue().asInteger());
    }
    const double seconds = secondsSince(start);
    rs.Close();
    db.Close();
    return seconds;
}

// Times the making of the index over rows already stored. The names have to be distinct: they come
// from n * 7919 % 1000003, which repeats no value within the first 1,000,003 rows.
double tabrookCreateUniqueIndex(const std::string& path) {
    Database db = DBEngine::instance().OpenDatabase(path, true, false);
    const auto start = std::chrono::steady_clock::now();
    TableDef table = db.TableDefs()["Customers"];
    Index index = table.CreateIndex("uname");
    index.SetFields("+name");
    index.SetUnique(true);
    // The index is built by this call; the lines before it only describe it.
    table.Indexes().Append(index);
    const double seconds = secondsSince(start);
    db.Close();
    return seconds;
}

void report(const std::string& what, double seconds) { std::cout << what << ": " << seconds << " s\n"; }

}  // namespace

int main(int argc, char** argv) {
    int64_t rows = 1000000, lookups = 10000;
    std::string dir = std::filesystem::temp_directory_path() / "tabrook-index-bench";
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rows" && i + 1 < argc) rows = std::stoll(argv[++i]);
        else if (arg == "--lookups" && i + 1 < argc) lookups = std::stoll(argv[++i]);
        else if (arg == "--dir" && i + 1 < argc) dir = argv[++i];
        else if (arg == "--only" && i + 1 < argc) only = argv[++i];
        else {
            std::cerr << "usage: tabrook-index-bench [--rows N] [--lookups K] [--dir DIR] [--only PHASE]\n"
                         "phases: tabrook-insert, sqlite-insert, tabrook-lookup, sqlite-lookup,\n"
                         "        prepare-plain, tabrook-unique-index, sqlite-unique-index\n";
            return 2;
        }
    }
    std::filesystem::create_directories(dir);
    // Two pairs of files: the indexed ones serve the lookups, the plain ones the unique index.
    // They stay on disk at the end, so a later --only run can use what an earlier one wrote.
    const std::string mdb = dir + "/indexed.mdb", sqlite = dir + "/indexed.sqlite";
    const std::string plainMdb = dir + "/plain.mdb", plainSqlite = dir + "/plain.sqlite";
    // Without --only, each phase runs, in an order where the files are written before they are
    // read.
    auto want = [&](const char* phase) { return only.empty() || only == phase; };
    try {
        if (want("tabrook-insert")) {
            std::filesystem::remove(mdb);
            report("tabrook insert with a primary key and a Text index", tabrookInsert(mdb, rows, true));
        }
        if (want("sqlite-insert")) {
            std::filesystem::remove(sqlite);
            report("sqlite insert with a primary key and a Text index", sqliteInsert(sqlite, rows, true));
        }
        // Needs the file from tabrook-insert, written with the same --rows, because the keys
        // sought are computed from that count.
        if (want("tabrook-lookup")) {
            // One sum runs over both key types, so the line printed below compares directly with
            // the SQLite phase's.
            uint64_t sum = 0;
            report("tabrook " + std::to_string(lookups) + " lookups on the Long key",
                   tabrookLookups(mdb, rows, lookups, false, sum));
            report("tabrook " + std::to_string(lookups) + " lookups on the Text key",
                   tabrookLookups(mdb, rows, lookups, true, sum));
            std::cout << "  checksum " << sum << "\n";
        }
        if (want("sqlite-lookup")) {
            uint64_t sum = 0;
            report("sqlite " + std::to_string(lookups) + " lookups on the Long key",
                   sqliteLookups(sqlite, rows, lookups, false, sum));
            report("sqlite " + std::to_string(lookups) + " lookups on the Text key",
                   sqliteLookups(sqlite, rows, lookups, true, sum));
            std::cout << "  checksum " << sum << "\n";
        }
        // Not timed. The unique index phases change these files, and SQLite refuses a second index
        // of the same name, so repeat this phase before measuring them again.
        if (want("prepare-plain")) {
            std::filesystem::remove(plainMdb);
            std::filesystem::remove(plainSqlite);
            tabrookInsert(plainMdb, rows, false);
            sqliteInsert(plainSqlite, rows);
        }
        if (want("tabrook-unique-index")) report("tabrook unique index over the rows", tabrookCreateUniqueIndex(plainMdb));
        if (want("sqlite-unique-index")) report("sqlite unique index over the rows", sqliteCreateUniqueIndex(plainSqlite));
    } catch (const EngineError& e) {
        std::cerr << "error " << e.number << ": " << e.text << "\n";
        return 1;
    } catch (const std::exception& e) {
        // Failures on the SQLite side arrive here, as check() throws std::runtime_error.
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
    // The peak is that of the whole process, so with several phases it belongs to the hungriest
    // one.
    std::cout << "peak memory: " << peakKiB() / 1024 << " MiB\n";
    return 0;
}

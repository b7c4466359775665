// tabrook-write-bench: N rows of ten fields inserted in one transaction through the recordset
// API, then a full scan reading every field; SQLite's C API does the same in the same run.
// Each phase can run alone (--only) so that its process's peak memory can be measured.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "bench/bench_measure.h"
#include "bench/bench_rows.h"
#include "bench/sqlite_side.h"
#include "bench/tabrook_side.h"
#include "engine/dao/dao.h"

using namespace tabrook;
using namespace tabrook::bench;

namespace {

// Runs up to four phases in a fixed order, both inserts and then both scans, and prints time and
// rate for each through report. The phases share nothing but the two files in the chosen
// directory, so a scan reads what an insert left there, in this run or an earlier one. The rate is
// cut to a whole number: 1,000,000 rows in 2.5 s print as 400000 rows/s.
void report(const char* what, double seconds, int64_t rows) {
    std::cout << what << ": " << seconds << " s, " << static_cast<int64_t>(rows / seconds) << " rows/s\n";
}

}  // namespace

int main(int argc, char** argv) {
    int64_t rows = 1000000;
    std::string dir = std::filesystem::temp_directory_path() / "tabrook-write-bench";
    // Empty means run each phase; otherwise it must equal a phase name exactly.
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option without its value falls through to the usage text and exit code 2.
        if (arg == "--rows" && i + 1 < argc) rows = std::stoll(argv[++i]);
        else if (arg == "--dir" && i + 1 < argc) dir = argv[++i];
        else if (arg == "--only" && i + 1 < argc) only = argv[++i];
        else {
            std::cerr << "usage: tabrook-write-bench [--rows N] [--dir DIR] "
                         "[--only tabrook-insert|tabrook-scan|sqlite-insert|sqlite-scan]\n";
            return 2;
        }
    }
    std::filesystem::create_directories(dir);
    const std::string mdb = dir + "/bench.mdb";
    const std::string sqlite = dir + "/bench.sqlite";
    try {
        if (only.empty() || only == "tabrook-insert") {
            // tabrookInsert creates the database itself, and creation is refused with 3204 if the
            // file exists.
            std::filesystem::remove(mdb);
            report("tabrook insert", tabrookInsert(mdb, rows, false), rows);
        }
        if (only.empty() || only == "sqlite-insert") {
            std::filesystem::remove(sqlite);
            // The index argument is left at its default, false, matching the false passed to
            // tabrookInsert.
            report("sqlite insert", sqliteInsert(sqlite, rows), rows);
        }
        if (only.empty() || only == "tabrook-scan") {
            uint64_t sum = 0;
            int64_t read = 0;
            const double seconds = tabrookScan(mdb, sum, read);
            // Uses the count actually read, so --rows has no effect on a scan's rate.
            report("tabrook scan", seconds, read);
            std::cout << "  rows " << read << ", checksum " << sum << "\n";
        }
        if (only.empty() || only == "sqlite-scan") {
            uint64_t sum = 0;
            int64_t read = 0;
            const double seconds = sqliteScan(sqlite, sum, read);
            report("sqlite scan", seconds, read);
            // Comparable with the sum printed by the tabrook scan, provided both files hold the
            // same rows.
            std::cout << "  rows " << read << ", checksum " << sum << "\n";
        }
    } catch (const EngineError& e) {
        std::cerr << "error " << e.number << ": " << e.text << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
    // Covers the whole process, so it describes a single phase only when --only selected one.
    std::cout << "peak memory: " << peakKiB() / 1024 << " MiB\n";
    return 0;
}

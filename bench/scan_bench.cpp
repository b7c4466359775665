// tabrook-scan-bench: times a full scan of one table through the object API, reading every field
// of every row, N passes in one process. Prints the rate and a checksum of what was read; every
// pass must give the same checksum.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "engine/dao/dao.h"

namespace {

using tabrook::Value;

// Filled by parseOptions; repeat is at least 1 whenever parsing succeeds.
struct Options {
    std::string file;
    std::string table;
    int repeat = 1;
    bool keepOpen = false;
};

constexpr const char* kUsage =
    "usage: tabrook-scan-bench FILE TABLE [--repeat N] [--keep-open]\n"
    "Reads every field of every row of TABLE, N times (default 1), and prints rows/second.\n"
    "Each pass opens the database and a snapshot recordset; with --keep-open the database is\n"
    "opened once and each pass opens only the recordset.\n";

// File and table are taken in order from the arguments that do not start with "--", so options may
// stand before, between or after them. On false, options may be partly filled and must not be
// used.
bool parseOptions(int argc, char** argv, Options& options) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--repeat" && i + 1 < argc) {
            // stoi throws for text that does not begin with a number and for one too large for an
            // int; both count as wrong usage.
            try {
                options.repeat = std::stoi(argv[++i]);
            } catch (const std::exception&) {
                return false;
            }
            // run needs at least one pass, because it reads the first and the middle element of
            // the sorted times.
            if (options.repeat < 1) return false;
        } else if (arg == "--keep-open") {
            options.keepOpen = true;
        } else if (arg.starts_with("--")) {
            // Also catches --repeat given last, without a number.
            return false;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) return false;
    options.file = positional[0];
    options.table = positional[1];
    return true;
}

// Each result feeds the next call, so the checksum depends on the order of the values as well as
// on the values. Unsigned overflow simply wraps.
uint64_t mix(uint64_t hash, uint64_t value) { return (hash ^ value) * 0x100000001b3ull; }

// Starting from the size makes the length count too. Order within the data does not: "ab" and "ba"
// both give 2 + 97 + 98 = 197.
uint64_t sumBytes(const uint8_t* data, std::size_t size) {
    uint64_t sum = size;
    for (std::size_t i = 0; i < size; ++i) sum += data[i];
    return sum;
}

// Folds one value into the checksum so that every kind's payload is actually read.
uint64_t touch(uint64_t hash, const Value& v) {
    using K = Value::Kind;
    switch (v.kind()) {
        case K::Null: return mix(hash, 0x9e37);
        case K::Boolean: return mix(hash, v.asBoolean() ? 1 : 2);
        case K::Byte: return mix(hash, v.asByte());
        // The cast to the unsigned type of the same width stops sign extension: -1 enters as
        // 65535, not as 64 set bits.
        case K::Integer: return mix(hash, static_cast<uint16_t>(v.asInteger()));
        case K::Long: return mix(hash, static_cast<uint32_t>(v.asLong()));
        case K::Currency: return mix(hash, static_cast<uint64_t>(v.asCurrency().scaled));
        // The exact bit pattern is used, with no rounding, so 0.0 and -0.0 give different
        // checksums.
        case K::Single: return mix(hash, std::bit_cast<uint32_t>(v.asSingle()));
        case K::Double: return mix(hash, std::bit_cast<uint64_t>(v.asDouble()));
        case K::Date: return mix(hash, std::bit_cast<uint64_t>(v.asDate().days));
        case K::Text: {
            const std::string& text = v.asText();
            return mix(hash, sumBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        }
        case K::Binary: return mix(hash, sumBytes(v.asBinary().data(), v.asBinary().size()));
        case K::Guid: return mix(hash, sumBytes(v.asGuid().bytes.data(), v.asGuid().bytes.size()));
    }
    return hash;
}

// An empty table yields 0 rows and the starting checksum, which still compares equal between
// passes.
struct PassResult {
    int64_t rows = 0;
    uint64_t checksum = 0xcbf29ce484222325ull;
};

PassResult scanTable(tabrook::Database& db, const std::string& table) {
    tabrook::Recordset rs = db.OpenRecordset(table, tabrook::dbOpenSnapshot);
    tabrook::Fields fields = rs.Fields();
    // The field objects are fetched once and reused for every row; GetValue is expected to follow
    // the recordset as MoveNext advances it.
    std::vector<tabrook::Field> bound;
    for (int i = 0; i < fields.Count(); ++i) bound.push_back(fields[i]);
    PassResult result;
    while (!rs.Eof()) {
        for (const tabrook::Field& field : bound) result.checksum = touch(result.checksum, field.GetValue());
        ++result.rows;
        rs.MoveNext();
    }
    rs.Close();
    return result;
}

int run(const Options& options) {
    using Clock = std::chrono::steady_clock;
    tabrook::DBEngine& engine = tabrook::DBEngine::instance();
    std::vector<double> passSeconds;
    PassResult first;
    const Clock::time_point start = Clock::now();
    std::optional<tabrook::Database> kept;
    // This open falls inside the total but outside every pass time; without --keep-open each pass
    // time includes its own open and close.
    if (options.keepOpen) kept = engine.OpenDatabase(options.file, true, true);
    for (int pass = 0; pass < options.repeat; ++pass) {
        const Clock::time_point passStart = Clock::now();
        PassResult result;
        if (kept) {
            result = scanTable(*kept, options.table);
        } else {
            tabrook::Database db = engine.OpenDatabase(options.file, true, true);
            result = scanTable(db, options.table);
            db.Close();
        }
        passSeconds.push_back(std::chrono::duration<double>(Clock::now() - passStart).count());
        // The first pass is the reference. A later one that differs in rows or checksum ends the
        // run before any rate is printed.
        if (pass == 0) {
            first = result;
        } else if (result.rows != first.rows || result.checksum != first.checksum) {
            std::cerr << "pass " << pass + 1 << " read " << result.rows << " rows with checksum " << result.checksum
                      << ", the first pass " << first.rows << " rows with checksum " << first.checksum << "\n";
            return 1;
        }
    }
    if (kept) kept->Close();
    const double total = std::chrono::duration<double>(Clock::now() - start).count();

    std::vector<double> sorted = passSeconds;
    std::sort(sorted.begin(), sorted.end());
    // For an even count this is the upper of the two middle times: with 4 passes, index 2, the
    // third smallest.
    const double median = sorted[sorted.size() / 2];
    // Multiplying is valid because each pass was checked to have the same row count as the first.
    const double rowsRead = static_cast<double>(first.rows) * options.repeat;
    std::printf("table %s: %lld rows x %d passes%s\n", options.table.c_str(), static_cast<long long>(first.rows),
                options.repeat, options.keepOpen ? " (database kept open)" : "");
    std::printf("total %.3f s; per pass min %.1f us, median %.1f us\n", total, sorted.front() * 1e6, median * 1e6);
    // For 1000 rows, 5 passes and 0.01 s in total: 500000 rows/s and 2000 ns/row. The test avoids
    // dividing by zero for an empty table.
    std::printf("rows/s %.0f; ns/row %.0f\n", rowsRead / total, rowsRead > 0 ? total * 1e9 / rowsRead : 0.0);
    std::printf("checksum %016llx\n", static_cast<unsigned long long>(first.checksum));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::cerr << kUsage;
        return 2;
    }
    // Exit code 1 covers engine errors as well as passes that disagree; wrong usage gives 2.
    try {
        return run(options);
    } catch (const tabrook::EngineError& e) {
        std::cerr << "error " << e.number << ": " << e.text << "\n";
        return 1;
    }
}

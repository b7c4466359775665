// tabrook-write-bench: N rows of ten fields inserted in one transaction through the recordset
// API, then a full scan reading every field; SQLite's C API does the same in the same run.
// Each phase can run alone (--only) so that its process's peak memory can be measured.
#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "bench/bench_rows.h"
#include "bench/sqlite_side.h"
#include "engine/dao/dao.h"

using namespace tabrook;
using namespace tabrook::bench;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double tabrookInsert(const std::string& path, int64_t rows) {
    const auto start = std::chrono::steady_clock::now();
    Database db = DBEngine::instance().CreateDatabase(path);
    TableDef table = db.CreateTableDef("Customers");
    const struct {
        const char* name;
        int type;
        int size;
        int attributes;
    } fields[] = {{"id", 4, 0, 17},   {"name", 10, 50, 0}, {"city", 10, 30, 0}, {"quantity", 3, 0, 0},
                  {"price", 5, 0, 0}, {"ratio", 7, 0, 0},  {"due", 8, 0, 0},    {"active", 1, 0, 0},
                  {"code", 2, 0, 0},  {"note", 10, 100, 0}};
    for (const auto& f : fields) {
        Field field = table.CreateField(f.name, f.type, f.size);
        if (f.attributes) field.SetAttributes(f.attributes);
        table.Fields().Append(field);
    }
    db.TableDefs().Append(table);
    Workspace ws = DBEngine::instance().Workspaces(0);
    ws.BeginTrans();
    Recordset rs = db.OpenRecordset("Customers", dbOpenDynaset);
    Fields f = rs.Fields();
    std::vector<Field> bound;
    for (int i = 0; i < f.Count(); ++i) bound.push_back(f[i]);
    for (int64_t n = 0; n < rows; ++n) {
        const BenchRow row = benchRow(n);
        rs.AddNew();
        bound[1].SetValue(Value::text(row.name));
        bound[2].SetValue(Value::text(row.city));
        bound[3].SetValue(Value::integer(row.quantity));
        bound[4].SetValue(Value::currency(Currency{row.priceScaled}));
        bound[5].SetValue(Value::dbl(row.ratio));
        bound[6].SetValue(Value::date(DateTime{row.when}));
        bound[7].SetValue(Value::boolean(row.active));
        bound[8].SetValue(Value::byte(row.code));
        if (!row.note.empty()) bound[9].SetValue(Value::text(row.note));
        rs.Update();
    }
    rs.Close();
    ws.CommitTrans();
    db.Close();
    return secondsSince(start);
}

double tabrookScan(const std::string& path, uint64_t& checksum, int64_t& rowsRead) {
    const auto start = std::chrono::steady_clock::now();
    Database db = DBEngine::instance().OpenDatabase(path, true, true);
    Recordset rs = db.OpenRecordset("Customers", dbOpenSnapshot);
    Fields f = rs.Fields();
    std::vector<Field> bound;
    for (int i = 0; i < f.Count(); ++i) bound.push_back(f[i]);
    for (; !rs.Eof(); rs.MoveNext()) {
        for (const Field& field : bound) {
            const Value v = field.GetValue();
            switch (v.kind()) {
                case Value::Kind::Text: checksum += v.asText().size(); break;
                case Value::Kind::Long: checksum += static_cast<uint64_t>(v.asLong()); break;
                case Value::Kind::Integer: checksum += static_cast<uint64_t>(v.asInteger()); break;
                case Value::Kind::Byte: checksum += v.asByte(); break;
                case Value::Kind::Boolean: checksum += v.asBoolean() ? uint64_t(-1) : 0; break;  // as -1 / 0
                case Value::Kind::Currency: checksum += static_cast<uint64_t>(v.asCurrency().scaled); break;
                case Value::Kind::Double: {
                    double d = v.asDouble();
                    uint64_t bits;
                    std::memcpy(&bits, &d, 8);
                    checksum += bits;
                    break;
                }
                case Value::Kind::Date: {
                    double d = v.asDate().days;
                    uint64_t bits;
                    std::memcpy(&bits, &d, 8);
                    checksum += bits;
                    break;
                }
                default: break;
            }
        }
        ++rowsRead;
    }
    rs.Close();
    db.Close();
    return secondsSince(start);
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void report(const char* what, double seconds, int64_t rows) {
    std::cout << what << ": " << seconds << " s, " << static_cast<int64_t>(rows / seconds) << " rows/s\n";
}

}  // namespace

int main(int argc, char** argv) {
    int64_t rows = 1000000;
    std::string dir = std::filesystem::temp_directory_path() / "tabrook-write-bench";
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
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
            std::filesystem::remove(mdb);
            report("tabrook insert", tabrookInsert(mdb, rows), rows);
        }
        if (only.empty() || only == "sqlite-insert") {
            std::filesystem::remove(sqlite);
            report("sqlite insert", sqliteInsert(sqlite, rows), rows);
        }
        if (only.empty() || only == "tabrook-scan") {
            uint64_t sum = 0;
            int64_t read = 0;
            const double seconds = tabrookScan(mdb, sum, read);
            report("tabrook scan", seconds, read);
            std::cout << "  rows " << read << ", checksum " << sum << "\n";
        }
        if (only.empty() || only == "sqlite-scan") {
            uint64_t sum = 0;
            int64_t read = 0;
            const double seconds = sqliteScan(sqlite, sum, read);
            report("sqlite scan", seconds, read);
            std::cout << "  rows " << read << ", checksum " << sum << "\n";
        }
    } catch (const EngineError& e) {
        std::cerr << "error " << e.number << ": " << e.text << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
    std::cout << "peak memory: " << peakKilobytes() / 1024 << " MiB\n";
    return 0;
}

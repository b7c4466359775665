// tabrook-compact-bench: makes a database of about N MB (one table: a counter, a text, a number
// and a memo; a quarter of its rows deleted again; with --indexed also a primary key on the
// counter and an index on the text), or compacts one and prints the time taken and the process's
// peak memory. bench/run_compact_bench.sh sets this against cp of the file.
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>

#include "bench/bench_measure.h"
#include "engine/dao/dao.h"

using namespace tabrook;
using namespace tabrook::bench;

namespace {

void make(const std::string& path, int64_t megabytes, bool indexed) {
    Database db = DBEngine::instance().CreateDatabase(path);
    TableDef table = db.CreateTableDef("Items");
    const struct {
        const char* name;
        int type;
        int size;
        int attributes;
    } fields[] = {{"id", 4, 0, 17}, {"name", 10, 50, 0}, {"quantity", 4, 0, 0}, {"note", 12, 0, 0}};
    for (const auto& f : fields) {
        Field field = table.CreateField(f.name, f.type, f.size);
        if (f.attributes) field.SetAttributes(f.attributes);
        table.Fields().Append(field);
    }
    if (indexed) {  // rebuilt by the compaction from the copied rows
        Index key = table.CreateIndex("PrimaryKey");
        key.SetFields("+id");
        key.SetPrimary(true);
        table.Indexes().Append(key);
        Index name = table.CreateIndex("name");
        name.SetFields("+name");
        table.Indexes().Append(name);
    }
    db.TableDefs().Append(table);
    Workspace ws = DBEngine::instance().Workspaces(0);
    const int64_t rows = megabytes * 1024 * 1024 / 700;  // about 700 bytes a row on disk
    ws.BeginTrans();
    Recordset rs = db.OpenRecordset("Items", dbOpenDynaset);
    Fields f = rs.Fields();
    for (int64_t n = 0; n < rows; ++n) {
        rs.AddNew();
        f[1].SetValue(Value::text("item " + std::to_string(n)));
        f[2].SetValue(Value::longInt(int32_t(n * 7 % 100000)));
        f[3].SetValue(Value::text(std::string(200 + n % 900, char('a' + n % 26))));
        rs.Update();
    }
    rs.Close();
    ws.CommitTrans();
    ws.BeginTrans();
    rs = db.OpenRecordset("Items", dbOpenDynaset);
    for (int64_t n = 0; !rs.Eof(); ++n, rs.MoveNext())
        if (n % 4 == 1) rs.Delete();
    rs.Close();
    ws.CommitTrans();
    db.Close();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "--make" && (argc == 4 || (argc == 5 && std::string(argv[4]) == "--indexed"))) {
            const auto start = std::chrono::steady_clock::now();
            make(argv[2], std::stoll(argv[3]), argc == 5);
            std::cout << "made " << argv[2] << ": " << std::filesystem::file_size(argv[2]) / (1024 * 1024) << " MB in "
                      << secondsSince(start) << " s\n";
            return 0;
        }
        if (mode == "--compact" && argc == 4) {
            const auto start = std::chrono::steady_clock::now();
            DBEngine::instance().CompactDatabase(argv[2], argv[3]);
            std::cout << "compact " << secondsSince(start) << " s, peak memory " << peakKiB() / 1024 << " MB, "
                      << std::filesystem::file_size(argv[2]) / (1024 * 1024) << " MB -> "
                      << std::filesystem::file_size(argv[3]) / (1024 * 1024) << " MB\n";
            return 0;
        }
    } catch (const EngineError& e) {
        std::cerr << "error " << e.number << ": " << e.text << "\n";
        return 1;
    }
    std::cerr << "usage: tabrook-compact-bench --make FILE MB [--indexed] | --compact SRC DST\n";
    return 2;
}

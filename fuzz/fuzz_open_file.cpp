// Fuzzer: any bytes as a database file. Opening it, reading every table and walking every index
// (read-only), then the consistency check, must end in success or an EngineError; any other
// exception, a crash, a leak or a change to the file is a finding.
#include <cstring>
#include <vector>

#include "engine/maint/check_database.h"
#include "engine/value/engine_error.h"
#include "fuzz/fuzz_temp_file.h"
#include "tests/support/read_all.h"

using namespace tabrook;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::scratchPath("input.mdb");
    fuzz::writeScratch(path, data, size);
    const testing::FileContent content = testing::readAll(path);
    for (const auto& [name, table] : content.tables)
        if (table.error == -1) {
            std::fprintf(stderr, "table \"%s\": %s\n", name.c_str(), table.text.c_str());
            std::abort();
        }
    if (content.error == -1) {
        std::fprintf(stderr, "%s\n", content.text.c_str());
        std::abort();
    }
    try {
        checkDatabase(posixVfs(), path);
    } catch (const EngineError&) {
    }
    const std::vector<char> after = fuzz::readScratch(path);
    if (after.size() != size || (size > 0 && std::memcmp(after.data(), data, size) != 0)) {
        std::fprintf(stderr, "reading or checking changed the file\n");
        std::abort();
    }
    return 0;
}

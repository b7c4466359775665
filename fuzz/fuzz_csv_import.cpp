// Fuzzer: any bytes as a CSV file imported into a table of a fresh database, as tabrook-cli
// import does it. A first line starting with "#" gives the column types (--types). The import
// succeeds or fails with an EngineError or a usage error, and the file is consistent afterwards
// (a file left byte for byte as it was needs no new check: the empty one is checked once).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "engine/dao/dao.h"
#include "engine/maint/check_database.h"
#include "fuzz/fuzz_temp_file.h"
#include "tools/cli.h"

using namespace tabrook;

namespace {

// A new, empty database made and checked once; each input starts from its bytes.
const std::vector<char>& emptyDatabase() {
    static const std::vector<char> bytes = [] {
        const std::string empty = fuzz::scratchPath("empty.mdb");
        std::filesystem::remove(empty);
        DBEngine::instance().CreateDatabase(empty).Close();
        if (!checkDatabase(posixVfs(), empty).empty()) {
            std::fprintf(stderr, "the empty database is inconsistent\n");
            std::abort();
        }
        return fuzz::readScratch(empty);
    }();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string database = fuzz::scratchPath("import.mdb");
    static const std::string csv = fuzz::scratchPath("input.csv");
    fuzz::writeScratch(database, emptyDatabase());

    cli::Args args{database, "Imported", csv};
    size_t start = 0;
    if (size > 0 && data[0] == '#') {
        while (start < size && data[start] != '\n') ++start;
        args.push_back("--types=" + std::string(reinterpret_cast<const char*>(data) + 1,
                                                start > 0 ? start - 1 : 0));
        if (start < size) ++start;
    }
    fuzz::writeScratch(csv, data + start, size - start);
    std::ostringstream out;
    try {
        cli::runImport(args, out);
    } catch (const EngineError&) {
    } catch (const cli::UsageError&) {
    } catch (const std::runtime_error& e) {
        // The CSV reader's errors name the line: a quote never closed, text after a closing quote.
        if (std::string(e.what()).rfind("line ", 0) != 0) throw;
    }
    if (fuzz::readScratch(database) == emptyDatabase()) return 0;
    const std::vector<std::string> problems = checkDatabase(posixVfs(), database);
    if (!problems.empty()) {
        std::fprintf(stderr, "the database is inconsistent after the import: %s\n",
                     problems.front().c_str());
        std::abort();
    }
    return 0;
}

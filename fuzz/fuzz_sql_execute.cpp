// Fuzzer: any text run as SQL on a fresh copy of a small fixed database: a SELECT opened as a
// snapshot and read (up to a few thousand rows), anything else executed. Each ends in a result or
// an EngineError, and the file is consistent afterwards (a file left byte for byte as it was needs
// no new check: the original is checked once).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/dao/dao.h"
#include "engine/maint/check_database.h"
#include "fuzz/fuzz_sql_database.h"
#include "fuzz/fuzz_temp_file.h"

using namespace tabrook;

namespace {

constexpr int kMaxRows = 5000;

void readRows(Recordset& rs) {
    Fields fields = rs.Fields();
    for (int row = 0; row < kMaxRows && !rs.Eof(); ++row, rs.MoveNext())
        for (int i = 0; i < fields.Count(); ++i) fields[i].GetValue();
}

// The fixed database's bytes, checked once.
const std::vector<char>& originalDatabase() {
    static const std::vector<char> bytes = [] {
        if (!checkDatabase(posixVfs(), fuzz::sqlFuzzDatabase()).empty()) {
            std::fprintf(stderr, "the fixed database is inconsistent\n");
            std::abort();
        }
        return fuzz::readScratch(fuzz::sqlFuzzDatabase());
    }();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::scratchPath("execute.mdb");
    fuzz::writeScratch(path, originalDatabase());
    const std::string sql(reinterpret_cast<const char*>(data), size);
    {
        Database db = DBEngine::instance().OpenDatabase(path, true, false);
        try {
            Recordset rs = db.OpenRecordset(sql, dbOpenSnapshot);
            readRows(rs);
            rs.Close();
        } catch (const EngineError& e) {
            if (e.number == 3219) {  // not a SELECT: run it as an action
                try {
                    db.Execute(sql);
                    db.RecordsAffected();
                } catch (const EngineError&) {
                }
            }
        }
        db.Close();
    }
    if (fuzz::readScratch(path) == originalDatabase()) return 0;
    const std::vector<std::string> problems = checkDatabase(posixVfs(), path);
    if (!problems.empty()) {
        std::fprintf(stderr, "the database is inconsistent after the statement: %s\n",
                     problems.front().c_str());
        std::abort();
    }
    return 0;
}

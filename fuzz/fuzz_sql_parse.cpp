// Fuzzer: any text as a Jet SQL statement: tokenized, parsed, and for a SELECT bound and planned
// against a small fixed database (ExplainQuery). Each ends in a result or an EngineError.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/dao/dao.h"
#include "engine/sql/lexer.h"
#include "engine/sql/parser.h"
#include "fuzz/fuzz_sql_database.h"

using namespace tabrook;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Database db = DBEngine::instance().OpenDatabase(fuzz::sqlFuzzDatabase(), true, true);
    const std::string sql(reinterpret_cast<const char*>(data), size);
    try {
        sql::tokenize(sql);
    } catch (const EngineError&) {
    }
    try {
        sql::parseStatement(sql);
    } catch (const EngineError&) {
    }
    try {
        db.ExplainQuery(sql);
    } catch (const EngineError&) {
    }
    return 0;
}

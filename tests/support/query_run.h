// A SELECT (or crosstab) run straight through the SQL engine on a file opened read-only, with a
// given sort memory: its rows as text (each value's text form followed by "|", one line a row) and
// how many of its steps spilled to temporary files. For tests that compare runs with more and less
// memory.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "engine/sql/executor.h"
#include "engine/sql/sql_engine.h"
#include "engine/sql/transform.h"
#include "engine/storage/jet_file.h"
#include "engine/storage/vfs.h"
#include "engine/value/text_form.h"

namespace tabrook::testing {

struct QueryRun {
    std::vector<std::string> rows;
    size_t spills = 0;
};

inline QueryRun runSelect(const std::string& path, const std::string& sql, size_t sortMemory) {
    auto jet = JetFile::open(posixVfs(), path, true);
    const sql::Statement statement = sql::parse(sql);
    sql::Binder binder{*jet, statement.parameters, {}};
    const sql::SelectStmt& select = *std::get<sql::SelectPtr>(statement.body);
    sql::QueryContext ctx{*jet};
    ctx.sortMemory = sortMemory;
    const sql::ResultSet result = select.transform ? sql::runTransform(binder, select, ctx)
                                                   : sql::runQuery(*binder.bindSelect(select), ctx);
    QueryRun run;
    for (const sql::Row& r : result.rows) {
        std::string line;
        for (const Value& v : r) line += textOf(v) + "|";
        run.rows.push_back(line);
    }
    run.spills = ctx.spills;
    return run;
}

}  // namespace tabrook::testing

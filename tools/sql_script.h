// Splitting a text of several SQL statements at the ";" between them, by the SQL lexer: a ";"
// inside a text, a #date# or a bracketed name never splits.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tabrook::cli {

struct ScriptStatement {
    std::string sql;  // the statement without its ";"
    int line = 1;     // the line of the script on which it starts
};

// The statements of `script`, blank ones left out. 3075 (from the lexer) for a text, bracket or
// date that is never closed.
std::vector<ScriptStatement> splitStatements(std::string_view script);

}  // namespace tabrook::cli

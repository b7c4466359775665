// Statements of an SQL script (see sql_script.h).
#include "tools/sql_script.h"

#include <algorithm>

#include "engine/sql/lexer.h"

namespace tabrook::cli {
namespace {

// Cuts a script at the semicolon tokens the lexer reports, and gives each non-blank piece the line
// where its text begins.
bool blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

}  // namespace

std::vector<ScriptStatement> splitStatements(std::string_view script) {
    std::vector<ScriptStatement> statements;
    size_t start = 0;
    auto cut = [&](size_t end) {
        std::string_view piece = script.substr(start, end - start);
        const size_t first = piece.find_first_not_of(" \t\r\n");
        if (!blank(piece)) {
            const size_t begin = start + first;
            const int line = 1 + static_cast<int>(std::count(script.begin(), script.begin() + begin, '\n'));
            statements.push_back({std::string(script.substr(begin, end - begin)), line});
        }
        // Moves past the semicolon even when the piece was blank, so ";;" yields no statement.
        start = end + 1;
    };
    for (const sql::Token& token : sql::tokenize(script)) {
        if (token.kind == sql::Token::Kind::End) break;
        if (token.isSymbol(";")) cut(token.pos);
    }
    // The last statement needs no closing semicolon.
    if (start < script.size()) cut(script.size());
    return statements;
}

}  // namespace tabrook::cli

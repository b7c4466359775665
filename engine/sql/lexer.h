// The lexer of Jet SQL: names (plain or in brackets), texts in single or double quotes, numbers,
// #dates#, parameters and symbols, each with its byte offset for error messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tabrook::sql {

struct Token {
    enum class Kind { End, Name, BracketName, Text, Number, Date, Symbol };
    Kind kind = Kind::End;
    std::string text;  // a name or symbol as written, a text without its quotes, a date's inside
    size_t pos = 0;    // byte offset in the statement

    // A plain (unbracketed) name equal to `word`, ignoring case.
    bool is(std::string_view word) const;
    bool isSymbol(std::string_view symbol) const { return kind == Kind::Symbol && text == symbol; }
};

// Splits a statement into tokens, ending with one End token. 3075 for an unterminated text,
// bracket or date.
std::vector<Token> tokenize(std::string_view sql);

bool equalsIgnoreCase(std::string_view a, std::string_view b);
std::string upper(std::string_view text);

}  // namespace tabrook::sql

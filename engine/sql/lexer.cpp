// Tokenizing Jet SQL. Comments do not exist in this dialect; blanks, tabs and line breaks separate
// tokens. A text doubles its own quote to hold it.
#include "engine/sql/lexer.h"

#include <cctype>

#include "engine/value/engine_error.h"

namespace tabrook::sql {

// Turns the text of a statement into tokens in one pass from left to right, choosing each token's
// kind by its first character. Quotes, brackets and # marks are stripped from the stored text, so
// the kind is what tells a quoted word from a plain one. Keywords come out as plain names and are
// recognised later by Token::is, which ignores case. An opening mark without its closing one ends
// the pass with an EngineError.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The kind test keeps a bracketed name from matching, so [Select] can name a field while SELECT
// stays a keyword.
bool Token::is(std::string_view word) const {
    return kind == Kind::Name && equalsIgnoreCase(text, word);
}

namespace {

// Bytes from 0x80 up count as letters, so a multi-byte character stays whole inside its name.
// Digits count too, but tokenize tests for a number first: a1 is one name, 1a is the number 1 and
// the name a.
bool isNameChar(unsigned char c) {
    return std::isalnum(c) || c == '_' || c >= 0x80;
}

[[noreturn]] void unterminated(const char* what, size_t pos) {
    throw EngineError(3075, std::string("syntax error: ") + what + " starting at position " +
                                std::to_string(pos + 1) + " is not closed");
}

}  // namespace

std::vector<Token> tokenize(std::string_view sql) {
    std::vector<Token> tokens;
    size_t i = 0;
    const size_t n = sql.size();
    while (true) {
        while (i < n && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
        Token token;
        token.pos = i;
        if (i >= n) {
            // End is added even for an empty text, so the result holds at least one token; the
            // parser's peek() relies on that.
            tokens.push_back(token);
            return tokens;
        }
        const unsigned char c = sql[i];
        if (c == '[') {
            const size_t close = sql.find(']', i + 1);
            if (close == std::string_view::npos) unterminated("the name in brackets", i);
            token.kind = Token::Kind::BracketName;
            token.text = std::string(sql.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (c == '\'' || c == '"') {
            token.kind = Token::Kind::Text;
            size_t j = i + 1;
            while (true) {
                if (j >= n) unterminated("the text", i);
                if (sql[j] == char(c)) {
                    // 'it''s' gives it's. The test is against the opening character, so the other
                    // kind of quote needs no doubling.
                    if (j + 1 < n && sql[j + 1] == char(c)) {
                        token.text += char(c);
                        j += 2;
                        continue;
                    }
                    break;
                }
                token.text += sql[j++];
            }
            i = j + 1;
        } else if (c == '#') {
            const size_t close = sql.find('#', i + 1);
            if (close == std::string_view::npos) unterminated("the date", i);
            token.kind = Token::Kind::Date;
            token.text = std::string(sql.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (std::isdigit(c) || (c == '.' && i + 1 < n &&
                                       std::isdigit(static_cast<unsigned char>(sql[i + 1])))) {
            token.kind = Token::Kind::Number;
            size_t j = i;
            while (j < n && std::isdigit(static_cast<unsigned char>(sql[j]))) ++j;
            if (j < n && sql[j] == '.') {
                ++j;
                while (j < n && std::isdigit(static_cast<unsigned char>(sql[j]))) ++j;
            }
            // The exponent is taken only if a digit follows: 1e+5 is one number, while 1e+ gives
            // the number 1, the name e and the symbol +, since j stays before the e.
            if (j < n && (sql[j] == 'e' || sql[j] == 'E')) {
                size_t k = j + 1;
                if (k < n && (sql[k] == '+' || sql[k] == '-')) ++k;
                if (k < n && std::isdigit(static_cast<unsigned char>(sql[k]))) {
                    while (k < n && std::isdigit(static_cast<unsigned char>(sql[k]))) ++k;
                    j = k;
                }
            }
            token.text = std::string(sql.substr(i, j - i));
            i = j;
        } else if (isNameChar(c)) {
            token.kind = Token::Kind::Name;
            size_t j = i;
            while (j < n && isNameChar(static_cast<unsigned char>(sql[j]))) ++j;
            token.text = std::string(sql.substr(i, j - i));
            i = j;
        } else {
            token.kind = Token::Kind::Symbol;
            // The pairs are tried first, or <= would fall apart into < and =.
            const std::string_view two = sql.substr(i, 2);
            if (two == "<>" || two == "<=" || two == ">=") {
                token.text = std::string(two);
                i += 2;
            } else {
                token.text = std::string(1, char(c));
                ++i;
            }
        }
        tokens.push_back(std::move(token));
    }
}

}  // namespace tabrook::sql

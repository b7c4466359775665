// The parser of Jet SQL: a statement's text to its syntax tree (ast.h). Syntax errors carry the
// engine's number for the clause they are in (3075 expression, 3131 FROM, 3134 INSERT INTO, 3144
// UPDATE, 3129 no statement, 3142 text after the end, ...) and the position they were found at.
#pragma once

#include <string_view>

#include "engine/sql/ast.h"

namespace tabrook::sql {

Statement parseStatement(std::string_view sql);

// Reads a #date# literal's inside: month/day/year (or year-month-day) with an optional time.
// Throws 3075 for a text that is no date.
Value parseDateLiteral(std::string_view text, size_t pos);

}  // namespace tabrook::sql

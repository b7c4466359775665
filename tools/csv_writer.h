// Writing CSV cells as export and sql print them: texts and dates in double quotes with quotes
// doubled, Null as an empty cell, binary data as hex ("" for empty data), numbers with ".".
#pragma once

#include <ostream>
#include <string>

#include "engine/value/value.h"

namespace tabrook::cli {

void writeQuoted(std::ostream& out, const std::string& text);

// A date by a pattern of %Y %m %d %H %M %S and %%; other characters are copied.
std::string formatDate(DateTime date, const std::string& pattern);
inline const char* const kDefaultDateFormat = "%Y-%m-%d %H:%M:%S";

void writeCsvCell(std::ostream& out, const Value& value, const std::string& dateFormat = kDefaultDateFormat);

// A header cell: the name as it is, or quoted when it holds a quote, a line end or `delimiter`.
void writeCsvName(std::ostream& out, const std::string& name, char delimiter = ',');

}  // namespace tabrook::cli

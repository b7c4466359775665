// Field types for CSV import: parsing a type given by name ("Long", "Text(40)", ...) and guessing
// one from a column's cells.
#pragma once

#include <string>
#include <vector>

#include "tools/csv_reader.h"

namespace tabrook::cli {

struct ImportType {
    int type = 10;  // field type code
    int size = 0;   // Text and Binary
    int attributes = 0;
};

// "Boolean", "Byte", "Integer", "Long", "Counter" (auto-increment Long), "Currency", "Single",
// "Double", "Date", "Text(n)", "Memo", "Binary(n)", "LongBinary", "GUID"; case-insensitive.
// Throws UsageError for anything else.
ImportType parseImportType(const std::string& text);

// The narrowest type that holds every non-empty cell of the column: Long, Double, Date, Text of
// the longest length (at least 1), or Memo past 255 characters.
ImportType guessImportType(const std::vector<const CsvCell*>& cells);

}  // namespace tabrook::cli

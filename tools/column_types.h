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

// The narrowest type that holds every non-empty cell of a column seen so far: Long, Double, Date,
// Text of the longest length (at least 1), or Memo past 255 characters.
class ImportTypeGuess {
public:
    void see(const CsvCell& cell);
    ImportType type() const;

private:
    bool allLong_ = true, allDouble_ = true, allDate_ = true, any_ = false;
    size_t longest_ = 1;
};

}  // namespace tabrook::cli

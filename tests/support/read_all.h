// Reading everything a database file offers through the object API: every table's fields,
// indexes and rows (with the page each row lies on), every index walked both ways, and the
// relationships. Used by the damage sweep, the crash test and the file fuzzer.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/value/value.h"

namespace tabrook::testing {

struct TableContent {
    int error = 0;  // 0, an EngineError number, or -1 for any other exception
    std::string text;
    std::vector<std::vector<Value>> rows;  // in scan order, values in field order
    std::vector<uint32_t> pages;           // the page of each row, from its bookmark
    std::vector<bool> longFields;          // per field: Memo or Long Binary
};

struct FileContent {
    int error = 0;
    std::string text;
    std::map<std::string, TableContent> tables;  // every table, engine tables included
};

// Opens `path` read-only and reads it all; errors are caught and recorded where they occur.
// With `walkIndexes`, every index of every table is also walked forwards and backwards.
FileContent readAll(const std::string& path, bool walkIndexes = true);

}  // namespace tabrook::testing

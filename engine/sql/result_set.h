// A query's result as the executor hands it on: its columns (name, type, size, attributes, and for
// a column read straight from a table its base table and field) and its rows in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/value/value.h"

namespace tabrook::sql {

struct ResultColumn {
    std::string name;
    DataType type = DataType::Text;
    int32_t size = 0;
    int32_t attributes = 0;
    std::string baseTable;  // empty for a computed column
    int baseColumn = -1;    // descriptor index in the base table
};

using Row = std::vector<Value>;

struct ResultSet {
    std::vector<ResultColumn> columns;
    std::vector<Row> rows;
};

}  // namespace tabrook::sql

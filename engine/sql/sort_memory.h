// The bytes of rows a query holds in memory before it goes to temporary files: the budget of each
// sort, grouping and DISTINCT, and of the rows a recordset keeps for reading back.
#pragma once

#include <cstddef>

namespace tabrook::sql {

size_t sortMemoryBytes();
void setSortMemoryBytes(size_t bytes);

}  // namespace tabrook::sql

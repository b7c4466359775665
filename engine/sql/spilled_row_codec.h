// Rows as the bytes a temporary file keeps: a count of values, then each value as its kind and
// its data (numbers as their bytes, texts and binaries with a length), every kind read back
// exactly as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/sql/result_set.h"

namespace tabrook::sql {

void appendRowBytes(const Row& row, std::vector<uint8_t>& out);
// Reads one row at `at` and moves `at` past it; 3183 when the bytes end early or make no row.
Row readRowBytes(const uint8_t*& at, const uint8_t* end);

}  // namespace tabrook::sql

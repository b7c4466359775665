// Tabrook's half of the benchmarks (bench/tabrook_side.cpp).
#pragma once

#include <cstdint>
#include <string>

namespace tabrook::bench {

// Creates the database at `path` with table Customers and inserts `rows` rows in one transaction;
// `indexed` adds a primary key on id and an index on name before the rows. Returns seconds.
double tabrookInsert(const std::string& path, int64_t rows, bool indexed);
// Reads every field of every row; returns seconds and adds to `checksum`.
double tabrookScan(const std::string& path, uint64_t& checksum, int64_t& rowsRead);

}  // namespace tabrook::bench

// The SQLite half of the write benchmark: the same table of ten columns, filled through a prepared
// INSERT in one transaction and scanned with a SELECT of every column.
#pragma once

#include <cstdint>
#include <string>

namespace tabrook::bench {

struct BenchRow;

// Inserts `rows` rows into a new file at `path` (with an index on name, made before the rows,
// when `indexed`: the id is the primary key either way); returns seconds.
double sqliteInsert(const std::string& path, int64_t rows, bool indexed = false);
// Reads every column of every row; returns seconds and adds to `checksum`.
double sqliteScan(const std::string& path, uint64_t& checksum, int64_t& rowsRead);

}  // namespace tabrook::bench

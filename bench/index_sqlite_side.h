// The SQLite half of the index benchmark: a table with a primary key and a text index filled in
// one transaction, equality lookups on both keys, and a unique index made over existing rows.
#pragma once

#include <cstdint>
#include <string>

namespace tabrook::bench {

double sqliteInsertIndexed(const std::string& path, int64_t rows);
// `lookups` equality lookups on the Long key, then as many on the Text key; adds to `checksum`.
double sqliteLookups(const std::string& path, int64_t rows, int64_t lookups, bool onText, uint64_t& checksum);
// A unique index on the name column of the plain table written by sqliteInsert.
double sqliteCreateUniqueIndex(const std::string& path);

}  // namespace tabrook::bench

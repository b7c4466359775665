// The SQLite half of the index benchmark (the inserts are sqliteInsert's): equality lookups on
// both keys, and a unique index made over existing rows.
#pragma once

#include <cstdint>
#include <string>

namespace tabrook::bench {

// `lookups` equality lookups on the Long key, then as many on the Text key; adds to `checksum`.
double sqliteLookups(const std::string& path, int64_t rows, int64_t lookups, bool onText, uint64_t& checksum);
// A unique index on the name column of the plain table written by sqliteInsert.
double sqliteCreateUniqueIndex(const std::string& path);

}  // namespace tabrook::bench

// Checks of one real index against the rules the engine's files keep: the tree's shape (levels
// chained in order, intermediate entries copying their children's last entries, tails, owners,
// page headers, prefixes, unique keys), its usage map, and one entry per row with the row's key.
#pragma once

#include <string>
#include <vector>

#include "engine/storage/code_page.h"
#include "engine/storage/index_page.h"
#include "engine/storage/pager.h"
#include "engine/storage/table_definition.h"

namespace tabrook {

// Every broken rule of the tree and the maps, one line each; empty when sound.
std::vector<std::string> checkIndexTree(Pager& pager, const TableDefinition& table, size_t realIndex);

// The entries the index should hold for the table's live rows, sorted: the key of every row
// (IgnoreNulls skips keys whose columns are all null) with the row's home slot.
std::vector<IndexEntry> expectedIndexEntries(Pager& pager, const TableDefinition& table, size_t realIndex,
                                             const CodePage& codePage);

// The entries of the tree compared with expectedIndexEntries: each missing, extra or misplaced
// entry as one line naming the index, the row and the bytes. A sound index is compared by a
// summary of each side, in memory that does not grow with the table; only a difference lists
// both sides.
std::vector<std::string> checkIndexEntries(Pager& pager, const TableDefinition& table, size_t realIndex,
                                           const CodePage& codePage);

// Bytes as spaced hex ("7F 80 00").
std::string hexBytes(std::span<const uint8_t> bytes);

}  // namespace tabrook

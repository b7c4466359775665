// The steps of every bulk build over an index's sorted entries (CREATE INDEX, compaction,
// repair): a first reading plans the tree and counts the keys, then the tree is written into
// pages marked in the index's usage map, from a second reading of entries held in memory or from
// the leaves the first reading set aside when the sorter's runs spilled (one merge of them).
#pragma once

#include <cstdint>
#include <optional>

#include "engine/storage/index_bulk.h"
#include "engine/storage/index_sort.h"
#include "engine/storage/page_space.h"

namespace tabrook {

struct SortedKeys {
    uint32_t distinct = 0;
    std::optional<RowId> firstRepeat;  // the row of the first entry repeating a key without Nulls
};

// Adds every entry of `sorter` to `planner` in order, counting the keys.
SortedKeys planSortedEntries(IndexEntrySorter& sorter, BulkTreePlanner& planner);

// Writes the planned tree from page `root` on; every further page comes from `space` and is
// marked in the map row at `mapPointer`.
void writePlannedTree(PageSpace& space, BulkTreePlanner& planner, IndexEntrySorter& sorter,
                      uint32_t root, uint32_t mapPointer);

}  // namespace tabrook

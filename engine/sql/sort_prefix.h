// Sort prefixes: the SpillingSorter's summary of a row's first two sort keys, for sorts whose keys
// are values compared by compareForSort (ORDER BY, grouping past the memory, DISTINCT).
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "engine/sql/spill_sort.h"

namespace tabrook::sql {

// The prefix of rows sorted on the values at `keys` (each position with whether it is
// descending), in that order: Null first, then numbers of every kind by value, each key in 64
// bits; nothing when the first key's value is text, binary, GUID or NaN. It decides when every
// key is in it and none is Currency (whose double may round).
SpillingSorter::Prefix keyPrefix(std::vector<std::pair<size_t, bool>> keys);
// The same for rows sorted on their first `count` values, each ascending.
SpillingSorter::Prefix leadingValuesPrefix(size_t count);

}  // namespace tabrook::sql

// Lookups through a real index for the query planner and table-type seeks: the key prefix of the
// first key columns' values, and the row ids whose keys match a prefix or fall between two bounds,
// in key order, reached by descending the tree to the lower bound and following the leaf chain.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/storage/code_page.h"
#include "engine/storage/index_key.h"
#include "engine/storage/index_page.h"
#include "engine/storage/pager.h"
#include "engine/storage/table_definition.h"
#include "engine/value/value.h"

namespace tabrook {

// The key bytes of the first values.size() key columns of `index` (values in key order, each Null
// or of its column's kind). Since segments delimit themselves, an entry's key starts with these
// bytes exactly when its first key columns hold these values. 3265-style error for too many values.
IndexKey encodeKeyPrefix(const TableDefinition& table, const RealIndexDefinition& index,
                         const std::vector<Value>& values, const CodePage& codePage);

// Orders an entry's key against a prefix: negative, 0 (the key starts with it) or positive.
int comparePrefix(std::span<const uint8_t> key, std::span<const uint8_t> prefix);

struct KeyBound {
    IndexKey prefix;
    bool inclusive = true;
};

// The leaf entries of real index `realIndex` between `low` and `high` (either open), in key order.
std::vector<IndexEntry> indexRange(Pager& pager, const TableDefinition& table, size_t realIndex,
                                   const std::optional<KeyBound>& low, const std::optional<KeyBound>& high);

// The rows whose keys start with `prefix`, in key order (a point lookup when it is a whole key).
std::vector<RowId> lookupRows(Pager& pager, const TableDefinition& table, size_t realIndex, const IndexKey& prefix);
// The rows between the bounds, in key order.
std::vector<RowId> rangeRows(Pager& pager, const TableDefinition& table, size_t realIndex,
                             const std::optional<KeyBound>& low, const std::optional<KeyBound>& high);

}  // namespace tabrook

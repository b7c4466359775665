// Index keys: the bytes a real index stores for one row, one self-delimiting segment per key
// column (ascending, or every byte inverted for descending), nulls first ascending, Text through
// the General sort order, Binary and Replication ID in 8-byte pieces.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/storage/code_page.h"
#include "engine/storage/table_definition.h"
#include "engine/value/value.h"

namespace tabrook {

using IndexKey = std::vector<uint8_t>;

// Appends the segment of `value` (Null, or of the kind that holds `type`) to `key`. A Null
// Boolean counts as False. Memo and Long Binary columns cannot be indexed: EngineError 3259.
void appendKeySegment(IndexKey& key, DataType type, bool ascending, const Value& value,
                      const CodePage& codePage);

// Positions, in descriptor order, of the index's key columns in key order.
std::vector<size_t> keyColumnPositions(const TableDefinition& table, const RealIndexDefinition& index);

// The key of a row whose values (descriptor order) are `row`.
IndexKey encodeIndexKey(const TableDefinition& table, const RealIndexDefinition& index,
                        const std::vector<Value>& row, const CodePage& codePage);

// The same with the index's key column positions (keyColumnPositions) known.
IndexKey encodeIndexKey(const TableDefinition& table, const RealIndexDefinition& index,
                        std::span<const size_t> positions, const std::vector<Value>& row,
                        const CodePage& codePage);

// Whether the index stores an entry for this row: not when it ignores nulls and every key column
// is Null (Booleans are never Null).
bool indexHoldsRow(const TableDefinition& table, const RealIndexDefinition& index,
                   const std::vector<Value>& row);
// Whether any key column of the row is Null.
bool keyHasNull(const TableDefinition& table, const RealIndexDefinition& index, const std::vector<Value>& row);
bool keyHasNull(const TableDefinition& table, std::span<const size_t> positions, const std::vector<Value>& row);
// The same read from a stored key's bytes (false when they do not parse as the index's segments).
bool keyBytesHoldNull(const TableDefinition& table, const RealIndexDefinition& index,
                      std::span<const uint8_t> key);

}  // namespace tabrook

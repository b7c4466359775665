// RowKeyEncoder: the key of one real index read straight from a stored row's bytes, for building
// an index over existing rows. It gives the same bytes as encodeIndexKey over the row's values
// without building those values (Text keys come from the stored code page bytes).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/storage/bytes.h"
#include "engine/storage/code_page.h"
#include "engine/storage/row_decoder.h"
#include "engine/storage/table_definition.h"

namespace tabrook {

struct RowKeyFacts {
    bool holdsRow = true;        // false when the index ignores Nulls and every key column is Null
    bool hasNull = false;        // a key column other than a Boolean is Null
    size_t firstNullColumn = 0;  // descriptor position of the first such column
};

class RowKeyEncoder {
  public:
    RowKeyEncoder(const TableDefinition& table, const RealIndexDefinition& index,
                  const CodePage& codePage);

    // Appends the key of the row `row` holds to `key`.
    RowKeyFacts append(const RowDecoder& row, std::vector<uint8_t>& key) const;
    // Replaces `entry` with the row's index entry: its key, then the row pointer of `id`.
    RowKeyFacts entry(const RowDecoder& row, RowId id, std::vector<uint8_t>& entry) const;

    const std::vector<size_t>& positions() const { return positions_; }

  private:
    struct KeyColumn {
        size_t position;
        DataType type;
        bool ascending;
    };

    // Appends one column's segment; false when the column is Null.
    bool appendColumn(const KeyColumn& column, const RowDecoder& row,
                      std::vector<uint8_t>& key) const;

    const TableDefinition& table_;
    const CodePage& codePage_;
    std::vector<size_t> positions_;
    std::vector<KeyColumn> columns_;
    bool ignoresNulls_;
    bool storedTextIsKeyText_;  // every byte of the code page reads back as itself
};

}  // namespace tabrook

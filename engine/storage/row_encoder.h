// encodeRow: the stored bytes of one row from its values, the inverse of RowDecoder: column count,
// fixed area, variable data, backward offset table with its jump table, variable count, null mask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/storage/code_page.h"
#include "engine/storage/table_definition.h"
#include "engine/value/value.h"

namespace tabrook {

// The longest row a data page can hold: the page less its header and one offset-table entry.
constexpr size_t kMaxRowLength = 2048 - 10 - 2;

// `values` holds one value per column in descriptor order, each Null or of the column's kind;
// Booleans go to the null mask (Null = False). Memo and Long Binary columns take Null or a Binary
// holding the stored field (12-byte long-value header plus any inline data).
// Errors: 13 for a value of the wrong kind, 3163 for a text or binary longer than its field's
// size, 3047 for a row longer than kMaxRowLength; each names the field or table.
std::vector<uint8_t> encodeRow(const TableDefinition& table, const std::vector<Value>& values,
                               const CodePage& codePage);

// Writes the stored bytes of a fixed-width number, date or GUID at `at`; false, writing nothing,
// for the other types (Boolean, fixed Text and Binary). 13 for a value of the wrong kind.
bool encodeFixedValue(const ColumnDefinition& column, const Value& value, uint8_t* at);

}  // namespace tabrook

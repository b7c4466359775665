// RowDecoder: the values of one stored row. The layout (column count, null mask, variable
// offsets with their jump table) is parsed once per row; each value is decoded on request.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/storage/code_page.h"
#include "engine/storage/pager.h"
#include "engine/storage/table_definition.h"
#include "engine/value/value.h"

namespace tabrook {

class RowDecoder {
public:
    RowDecoder(const TableDefinition& table, const CodePage& codePage, Pager& pager);

    // Parses `row` (which must stay alive while values are read) found at `page`.
    void load(std::span<const uint8_t> row, uint32_t page);

    // The value of the column at `index` in descriptor order.
    Value value(size_t index) const;
    // The length of a column's data in bytes (of a Memo or Long Binary: its long value), 0 for Null.
    uint64_t dataLength(size_t index) const;
    // The column's stored bytes: its fixed bytes, or its variable bytes (for Memo and Long Binary
    // the 12-byte long-value header and any inline data). Empty for Null and Boolean.
    std::span<const uint8_t> storedBytes(size_t index) const;

private:
    std::span<const uint8_t> varBytes(const ColumnDefinition& column) const;  // empty when absent
    bool present(const ColumnDefinition& column) const;
    DamageSite site() const { return {table_.name, page_}; }

    const TableDefinition& table_;
    const CodePage& codePage_;
    Pager& pager_;
    std::span<const uint8_t> row_;
    uint32_t page_ = 0;
    unsigned columnCount_ = 0;
    const uint8_t* nullMask_ = nullptr;
    size_t dataEnd_ = 0;  // end of the fixed area and the variable data
    std::vector<uint32_t> varOffsets_;  // nvar + 1 entries, the last is end of data
};

}  // namespace tabrook

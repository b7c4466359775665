// Table scans: the rows of a table in the original engine's order (its pages ascending, slots in
// order, a moved row at the place of its pointer row), and fetching a row by its position.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "engine/storage/pager.h"
#include "engine/storage/table_definition.h"

namespace tabrook {

// The row ids of every live row, in scan order. A pointer row is listed at its own position.
std::vector<RowId> listTableRows(Pager& pager, const TableDefinition& table);

// Hands every live row to `visit` in scan order, page by page, without listing them first: its id
// (a pointer row's own position), its bytes (a moved row's) and the page they lie on.
void forEachTableRow(
    Pager& pager, const TableDefinition& table,
    const std::function<void(RowId id, std::span<const uint8_t> bytes, uint32_t page)>& visit);

// The bytes of the row at `id`, following a pointer row to the moved row. `holder` keeps them
// alive; `page` receives the page the bytes lie on.
std::span<const uint8_t> fetchTableRow(Pager& pager, const TableDefinition& table, RowId id,
                                       PageRef& holder, uint32_t& page);

}  // namespace tabrook

// listTableRows and fetchTableRow over the table's owned-pages map.
#include "engine/storage/table_scan.h"

#include <algorithm>
#include <string>

#include "engine/storage/data_page.h"
#include "engine/storage/usage_map.h"

namespace tabrook {

// Walks the pages named by a table's ownedMap, in the map's order, and turns their slots into
// rows. The id list and the visiting scan take the same slots, Normal and Pointer, and pass over
// Moved ones, which are reached through their pointer, so a moved row comes up once. The visiting
// scan calls fetchTableRow to follow a pointer. Both scans raise damage when a page names another
// owner than table.tdefPage.
std::vector<RowId> listTableRows(Pager& pager, const TableDefinition& table) {
    const DamageSite site{table.name, -1};
    const std::vector<uint32_t> pages = readUsageMap(pager, table.ownedMap, site);
    std::vector<RowId> rows;
    // The stored row count is only a hint: a damaged one must not decide the allocation.
    rows.reserve(std::min<size_t>(table.rowCount, pages.size() * 255));
    for (uint32_t number : pages) {
        PageRef page = pager.page(number, site);
        DataPageView view(*page, number, site);
        if (view.owner() != table.tdefPage)
            raiseDamage({table.name, number}, "a page of the table belongs to page " +
                                                 std::to_string(view.owner()));
        for (unsigned slot = 0; slot < view.slotCount(); ++slot) {
            const SlotKind kind = view.slot(slot).kind;
            // With slots Normal, Deleted, Pointer and Moved on page 7, the list gets {7, 0} and
            // {7, 2}.
            if (kind == SlotKind::Normal || kind == SlotKind::Pointer)
                rows.push_back({number, static_cast<uint8_t>(slot)});
        }
    }
    return rows;
}

void forEachTableRow(Pager& pager, const TableDefinition& table,
                     const std::function<void(RowId, std::span<const uint8_t>, uint32_t)>& visit) {
    const DamageSite site{table.name, -1};
    for (uint32_t number : readUsageMap(pager, table.ownedMap, site)) {
        const PageRef page = pager.page(number, site);
        DataPageView view(*page, number, site);
        if (view.owner() != table.tdefPage)
            raiseDamage({table.name, number},
                        "a page of the table belongs to page " + std::to_string(view.owner()));
        for (unsigned slot = 0; slot < view.slotCount(); ++slot) {
            const RowSlot row = view.slot(slot);
            const RowId id{number, static_cast<uint8_t>(slot)};
            if (row.kind == SlotKind::Normal) {
                visit(id, row.bytes, number);
            } else if (row.kind == SlotKind::Pointer) {
                // A separate holder for the moved row's page, so that `page` still holds the home
                // page whose remaining slots `view` goes on to read.
                PageRef holder;
                uint32_t at = 0;
                const auto moved = fetchTableRow(pager, table, id, holder, at);
                visit(id, moved, at);
            }
        }
    }
}

std::span<const uint8_t> fetchTableRow(Pager& pager, const TableDefinition& table, RowId id,
                                       PageRef& holder, uint32_t& page) {
    const DamageSite site{table.name, id.page};
    // The returned span points into the page held here, so the caller must keep `holder` for as
    // long as it uses the bytes.
    holder = pager.page(id.page, site);
    DataPageView view(*holder, id.page, site);
    RowSlot slot = view.slot(id.row);
    page = id.page;
    if (slot.kind == SlotKind::Deleted) raiseDamage(site, "row " + std::to_string(id.row) + " was deleted");
    if (slot.kind != SlotKind::Pointer) return slot.bytes;
    if (slot.bytes.size() < 4) raiseDamage(site, "a pointer row is too short");
    // The target is read out before `holder` is reassigned, because slot.bytes lies in the home
    // page that `holder` then lets go.
    const RowId target = RowId::fromPointer(readU32(slot.bytes.data()));
    holder = pager.page(target.page, site);
    DataPageView targetView(*holder, target.page, {table.name, target.page});
    if (targetView.owner() != table.tdefPage)
        raiseDamage({table.name, target.page}, "a moved row lies on a page of another table");
    RowSlot moved = targetView.slot(target.row);
    // Only one hop is followed: a target that is itself a pointer, or deleted, counts as damage,
    // so pointers cannot form a loop.
    if (moved.kind != SlotKind::Moved && moved.kind != SlotKind::Normal)
        raiseDamage({table.name, target.page}, "a pointer row points to no row");
    page = target.page;
    return moved.bytes;
}

}  // namespace tabrook

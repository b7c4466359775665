// planMapRelease / releaseMaps: the shared end of dropping a table or a long-value column.
#include "engine/storage/map_release.h"

#include "engine/storage/data_page.h"
#include "engine/storage/data_page_writer.h"
#include "engine/storage/usage_map_row.h"

namespace tabrook {

// Gathers all that a group of usage maps holds while their rows can still be read, and later gives
// it back. The plan changes nothing and its sets absorb duplicates, so a map pointer listed twice
// is deleted once. The release deletes rows first, since only then does a slot scan show which map
// pages are empty.
MapRelease planMapRelease(Pager& pager, PageSpace& space, const std::vector<uint32_t>& mapPointers,
                          const DamageSite& site) {
    MapRelease release;
    for (uint32_t pointer : mapPointers) {
        release.mapPointers.insert(pointer);
        for (uint32_t page : space.pagesInMap(pointer, site)) release.pages.insert(page);
        const MapRow row = readMapRow(pager, pointer, site);
        for (uint32_t page : row.bitmapPages()) release.pages.insert(page);
        release.mapPages.insert(row.place.page);
    }
    return release;
}

void releaseMaps(Pager& pager, PageSpace& space, const MapRelease& release, const DamageSite& site) {
    for (uint32_t pointer : release.mapPointers) {
        const RowId row = RowId::fromPointer(pointer);
        deleteRow(pager.modify(row.page), row.row);
    }
    // Merged into one set because freePage throws on a page that is already free.
    std::set<uint32_t> freed = release.pages;
    for (uint32_t page : release.mapPages) {
        DataPageView view(*pager.page(page, site), page, site);
        bool live = false;
        for (unsigned slot = 0; slot < view.slotCount() && !live; ++slot)
            live = view.slot(slot).kind != SlotKind::Deleted;
        // A map page still holding another map's live row stays allocated.
        if (!live) freed.insert(page);
    }
    for (uint32_t page : freed) space.freePage(page);
}

}  // namespace tabrook

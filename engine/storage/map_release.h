// Releasing usage maps that go away with a table or a column: the pages they own, their bitmap
// pages, their map rows, and any map page left without a live row.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "engine/storage/damage.h"
#include "engine/storage/page_space.h"
#include "engine/storage/pager.h"

namespace tabrook {

// What a release frees, gathered while the maps are still readable.
struct MapRelease {
    std::set<uint32_t> mapPointers;
    std::set<uint32_t> pages;     // owned pages and bitmap pages; callers may add their own
    std::set<uint32_t> mapPages;  // pages holding the map rows
};

MapRelease planMapRelease(Pager& pager, PageSpace& space, const std::vector<uint32_t>& mapPointers,
                          const DamageSite& site);

// Deletes the map rows, then frees the gathered pages and the map pages left empty.
void releaseMaps(Pager& pager, PageSpace& space, const MapRelease& release, const DamageSite& site);

}  // namespace tabrook

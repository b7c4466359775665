// PageSpace: the page allocator and the usage-map writer behind one small interface.
#include "engine/storage/page_space.h"

#include "engine/storage/page_allocator.h"
#include "engine/storage/usage_map.h"
#include "engine/storage/usage_map_writer.h"

namespace tabrook {

uint32_t PageSpace::allocatePage() { return allocator_.allocate(); }

void PageSpace::freePage(uint32_t page) { allocator_.free(page); }

void PageSpace::markInMap(uint32_t mapPointer, uint32_t page, bool used) {
    setPageInMap(pager_, mapPointer, page, used, MapKind::Owned, allocator_);
}

std::vector<uint32_t> PageSpace::pagesInMap(uint32_t mapPointer, const DamageSite& site) {
    return readUsageMap(pager_, mapPointer, site);
}

}  // namespace tabrook

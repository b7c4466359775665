// PageSpace: what the row and long-value writers need of the file's space: pages taken from the
// global map, pages marked in a usage map, and the pager itself.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/storage/pager.h"

namespace tabrook {

class PageAllocator;

class PageSpace {
public:
    PageSpace(Pager& pager, PageAllocator& allocator) : pager_(pager), allocator_(allocator) {}

    Pager& pager() { return pager_; }
    // A page taken from the free pages (or appended), for the caller to format.
    uint32_t allocatePage();
    void freePage(uint32_t page);
    // Sets or clears `page` in the usage map row at `mapPointer`.
    void markInMap(uint32_t mapPointer, uint32_t page, bool used);
    // The pages set in the usage map row at `mapPointer`.
    std::vector<uint32_t> pagesInMap(uint32_t mapPointer, const DamageSite& site);

private:
    Pager& pager_;
    PageAllocator& allocator_;
};

}  // namespace tabrook

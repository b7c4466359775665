// Changing one page's bit in a usage-map row. A type-0 row reaches 1024 pages from its first page;
// a change beyond that turns the row into type 1 in place, with type-05 bitmap pages of 16352
// bits each, added as needed and carrying over the old bits. Needs a pager transaction.
#pragma once

#include <cstdint>

#include "engine/storage/pager.h"

namespace tabrook {

// Hands out a page for a new bitmap page; the map writer formats it.
class PageSource {
public:
    virtual uint32_t allocatePage() = 0;

protected:
    ~PageSource() = default;
};

enum class MapKind {
    // A table, index or long-value map: a set bit means the page belongs to it, and a page the
    // row does not reach is not in it. New bitmap pages come from the source already accounted for.
    Owned,
    // The global map on page 1: a set bit means free. Every page of the file must be reached, so any
    // change beyond the row's reach extends it. A new bitmap page starts with the pages of the file
    // used (unreached, they counted as used) and the pages past its end free, and the writer marks
    // the bitmap page itself used (the source only appends it).
    Global,
};

// Sets (`set` true) or clears the bit of `page` in the map row at `mapPointer`.
void setPageInMap(Pager& pager, uint32_t mapPointer, uint32_t page, bool set, MapKind kind,
                  PageSource& pages);

}  // namespace tabrook

// Placing new usage-map rows (an index's or a long-value column's map) on a table's map page, and
// on a fresh map page once it is full.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/storage/page_space.h"

namespace tabrook {

// Adds fresh type-0 map rows (first page 0, no page set) to a map page, taking a new one when full.
class MapRowPlacer {
public:
    // `page`: the map page to fill first (none: start on a new one).
    MapRowPlacer(PageSpace& space, std::optional<uint32_t> page) : space_(space), page_(page) {}

    // The pointer of the new row.
    uint32_t add();

private:
    PageSpace& space_;
    std::optional<uint32_t> page_;
};

}  // namespace tabrook

// MapRowPlacer: empty map rows added where there is room.
#include "engine/storage/map_row_placer.h"

#include <array>

#include "engine/storage/data_page_writer.h"
#include "engine/storage/usage_map_row.h"

namespace tabrook {

// Adds an all-zero row to the page kept in page_, so successive calls fill one page before another
// is allocated.
uint32_t MapRowPlacer::add() {
    static const std::array<uint8_t, usagemap::kRowSize> kEmptyMap{};
    Pager& pager = space_.pager();
    if (page_ && !canAddRow(*pager.page(*page_), kEmptyMap.size())) page_.reset();
    if (!page_) {
        page_ = space_.allocatePage();
        // A reused page still carries its old bytes, so format it before addRow.
        formatDataPage(pager.modify(*page_), 0);
    }
    const uint8_t slot = addRow(pager.modify(*page_), kEmptyMap);
    return RowId{*page_, slot}.pointer();
}

}  // namespace tabrook

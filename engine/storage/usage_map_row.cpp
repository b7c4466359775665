// locateMapRow and readMapRow: finding a map row and its bitmap segments.
#include "engine/storage/usage_map_row.h"

#include <string>

#include "engine/storage/data_page.h"
#include "engine/value/engine_error.h"

namespace tabrook {

// Locates a usage-map row and describes its bits without interpreting them. readMapRow calls
// locateMapRow for the position, then builds one segment for an inline row or one per filled slot
// of an indirect row. Each segment keeps a reference to its page, so callers can test bits through
// segmentFor after the read has returned.
void raiseDatabaseFull() {
    throw EngineError(kDatabaseFullError, "the database has reached its size limit of 1 GB");
}

MapRowPlace locateMapRow(Pager& pager, uint32_t mapPointer, const DamageSite& site) {
    PageRef holder;
    const RowId id = RowId::fromPointer(mapPointer);
    const auto row = rowBytesAt(pager, id, site, holder);
    if (row.empty()) {
        DamageSite where = site;
        where.page = id.page;
        raiseDamage(where, "usage map row " + std::to_string(id.row) + " is empty");
    }
    // The place is an offset, not a pointer, because the page reference ends with this call.
    return {id.page, size_t(row.data() - holder->data()), row.size()};
}

const MapSegment* MapRow::segmentFor(uint64_t page) const {
    for (const MapSegment& segment : segments)
        if (segment.covers(page)) return &segment;
    // Null means the map does not reach the page, which differs from a clear bit.
    return nullptr;
}

std::vector<uint32_t> MapRow::bitmapPages() const {
    std::vector<uint32_t> pages;
    // An inline segment's holder is the row's own page, so it is left out.
    if (type == usagemap::kIndirect)
        for (const MapSegment& segment : segments) pages.push_back(segment.holderPage);
    return pages;
}

MapRow readMapRow(Pager& pager, uint32_t mapPointer, const DamageSite& site) {
    using namespace usagemap;
    MapRow map;
    map.place = locateMapRow(pager, mapPointer, site);
    DamageSite where = site;
    where.page = map.place.page;
    PageRef rowPage = pager.page(map.place.page, where);
    const uint8_t* row = rowPage->data() + map.place.offset;
    // Reading the first byte is valid because locateMapRow raises damage for an empty row.
    map.type = row[0];
    if (map.type == kInline) {
        if (map.place.length < kInlineHeader) raiseDamage(where, "a usage map row is too short");
        map.segments.push_back({readU32(row + 1), map.place.page, map.place.offset + kInlineHeader,
                                map.place.length - kInlineHeader, rowPage});
    } else if (map.type == kIndirect) {
        // A 133-byte row gives 132 / 4 = 33 slots and a 20-byte row 4; entries past 33 are
        // ignored.
        const size_t slots = std::min(kIndirectSlots, (map.place.length - 1) / 4);
        for (size_t i = 0; i < slots; ++i) {
            const uint32_t bitmapPage = readU32(row + 1 + 4 * i);
            // Skipped slots leave gaps, so a segment's index is not its slot number.
            if (bitmapPage == 0) continue;
            DamageSite at = where;
            at.page = bitmapPage;
            PageRef bitmap = pager.page(bitmapPage, at);
            if ((*bitmap)[0] != kBitmapPageType) raiseDamage(at, "expected a usage bitmap page");
            map.segments.push_back({uint64_t(i) * kBitmapPageBits, bitmapPage, kBitmapPageHeader,
                                    kPageSize - kBitmapPageHeader, bitmap});
        }
    } else {
        raiseDamage(where, "unknown usage map type " + std::to_string(map.type));
    }
    return map;
}

}  // namespace tabrook

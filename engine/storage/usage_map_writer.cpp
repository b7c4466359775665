// setPageInMap: one bit of a usage map, converting type-0 rows to type 1 when a page lies beyond them.
#include "engine/storage/usage_map_writer.h"

#include <algorithm>
#include <array>

#include "engine/storage/bytes.h"
#include "engine/storage/usage_map_row.h"

namespace tabrook {
namespace {

using namespace usagemap;

void putBit(uint8_t* bits, uint64_t k, bool set) {
    if (set)
        bits[k / 8] |= uint8_t(1u << (k % 8));
    else
        bits[k / 8] &= uint8_t(~(1u << (k % 8)));
}

// A bit a new bitmap page starts with: nothing belongs to an owned map; in the global map a page
// of the file is used (it was not reached before, so it counted as used) and one past the end free.
bool freshBit(MapKind kind, uint64_t page, uint32_t pageCount) {
    return kind == MapKind::Global && page >= pageCount;
}

// Formats `number` as the bitmap page for stretch `r` of a map of `kind`.
void formatBitmapPage(Pager& pager, uint32_t number, size_t r, MapKind kind) {
    const uint32_t pageCount = pager.pageCount();
    PageBytes& page = pager.modify(number);
    page.fill(0);
    page[0] = kBitmapPageType;
    page[1] = 0x01;
    const uint64_t first = uint64_t(r) * kBitmapPageBits;
    for (uint64_t k = 0; k < kBitmapPageBits; ++k)
        if (freshBit(kind, first + k, pageCount)) putBit(page.data() + kBitmapPageHeader, k, true);
}

// Rewrites a type-0 row as type 1, with bitmap pages for every stretch the old bits need.
void convertToIndirect(Pager& pager, uint32_t mapPointer, MapKind kind, PageSource& source) {
    const DamageSite site{};
    const MapRow old = readMapRow(pager, mapPointer, site);
    if (old.place.length < kRowSize)
        raiseDamage({"", old.place.page}, "a usage map row is too short to become type 1");
    const MapSegment& segment = old.segments.front();
    const uint64_t start = segment.firstPage;
    const std::vector<uint8_t> bits(segment.holder->begin() + segment.bitsOffset,
                                    segment.holder->begin() + segment.bitsOffset + segment.bytes);
    const uint64_t end = std::min(segment.endPage(), kMappablePages);
    auto oldBit = [&](uint64_t page) { return (bits[(page - start) / 8] >> ((page - start) % 8)) & 1; };

    // A stretch needs a bitmap page when an old bit differs from a fresh page's, and for the global
    // map also when it reaches pages of the file (an unreached page of the file counts as used).
    std::array<bool, kIndirectSlots> needed{};
    for (uint64_t page = start; page < end; ++page)
        if (bool(oldBit(page)) != freshBit(kind, page, pager.pageCount()) ||
            (kind == MapKind::Global && page < pager.pageCount()))
            needed[page / kBitmapPageBits] = true;

    std::array<uint32_t, kIndirectSlots> slots{};
    for (size_t r = 0; r < kIndirectSlots; ++r) {
        if (!needed[r]) continue;
        slots[r] = source.allocatePage();
        formatBitmapPage(pager, slots[r], r, kind);
        uint8_t* target = pager.modify(slots[r]).data() + kBitmapPageHeader;
        const uint64_t first = std::max<uint64_t>(start, uint64_t(r) * kBitmapPageBits);
        const uint64_t last = std::min<uint64_t>(end, uint64_t(r + 1) * kBitmapPageBits);
        for (uint64_t page = first; page < last; ++page)
            putBit(target, page - uint64_t(r) * kBitmapPageBits, oldBit(page));
    }

    const MapRowPlace place = locateMapRow(pager, mapPointer, site);
    uint8_t* row = pager.modify(place.page).data() + place.offset;
    std::fill(row, row + place.length, 0);
    row[0] = kIndirect;
    for (size_t r = 0; r < kIndirectSlots; ++r) writeU32(row + 1 + 4 * r, slots[r]);

    if (kind == MapKind::Global)
        for (uint32_t page : slots)
            if (page != 0) setPageInMap(pager, mapPointer, page, false, kind, source);
}

// Gives a type-1 row the bitmap page for stretch `r`.
void addBitmapPage(Pager& pager, uint32_t mapPointer, size_t r, MapKind kind, PageSource& source) {
    const uint32_t number = source.allocatePage();
    formatBitmapPage(pager, number, r, kind);
    const MapRowPlace place = locateMapRow(pager, mapPointer, {});
    writeU32(pager.modify(place.page).data() + place.offset + 1 + 4 * r, number);
    if (kind == MapKind::Global) setPageInMap(pager, mapPointer, number, false, kind, source);
}

}  // namespace

void setPageInMap(Pager& pager, uint32_t mapPointer, uint32_t page, bool set, MapKind kind,
                  PageSource& pages) {
    if (page >= kMappablePages) raiseDatabaseFull();
    MapRow map = readMapRow(pager, mapPointer, {});
    if (const MapSegment* segment = map.segmentFor(page)) {
        if (segment->bit(page) == set) return;
        const uint64_t k = page - segment->firstPage;
        putBit(pager.modify(segment->holderPage).data() + segment->bitsOffset, k, set);
        return;
    }
    if (kind == MapKind::Owned && !set) return;  // not reached, so not in the map already
    if (map.type == kInline) {
        convertToIndirect(pager, mapPointer, kind, pages);
        map = readMapRow(pager, mapPointer, {});
    }
    if (!map.segmentFor(page)) addBitmapPage(pager, mapPointer, page / kBitmapPageBits, kind, pages);
    setPageInMap(pager, mapPointer, page, set, kind, pages);
}

}  // namespace tabrook

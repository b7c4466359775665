// Usage-map rows as stored: where a map row lies, and the stretches of pages its bits cover (the
// inline bitmap of a type-0 row, or the type-05 bitmap pages of a type-1 row). Shared by the map
// writer, the page allocator and the consistency walk.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/storage/damage.h"
#include "engine/storage/pager.h"

namespace tabrook {

namespace usagemap {
constexpr uint8_t kInline = 0;
constexpr uint8_t kIndirect = 1;
constexpr size_t kRowSize = 133;
constexpr size_t kInlineHeader = 5;                             // type, u32 first page
constexpr uint32_t kInlinePages = (kRowSize - kInlineHeader) * 8;  // 1024
constexpr uint8_t kBitmapPageType = 0x05;
constexpr size_t kBitmapPageHeader = 4;
constexpr uint32_t kBitmapPageBits = (kPageSize - kBitmapPageHeader) * 8;  // 16352
constexpr size_t kIndirectSlots = 33;
constexpr uint64_t kMappablePages = kIndirectSlots * uint64_t(kBitmapPageBits);  // 539,616
constexpr uint32_t kGlobalMapPointer = (1u << 8) | 0;            // page 1, row 0
}  // namespace usagemap

// Error raised when the file cannot grow any further.
constexpr int kDatabaseFullError = 3026;
[[noreturn]] void raiseDatabaseFull();

// The bytes of a live map row on its page.
struct MapRowPlace {
    uint32_t page = 0;
    size_t offset = 0;
    size_t length = 0;
};
MapRowPlace locateMapRow(Pager& pager, uint32_t mapPointer, const DamageSite& site);

// Consecutive pages with one bit each, held on page `holderPage` from byte `bitsOffset`.
struct MapSegment {
    uint64_t firstPage = 0;
    uint32_t holderPage = 0;  // the map row's page (type 0) or a bitmap page (type 1)
    size_t bitsOffset = 0;
    size_t bytes = 0;
    PageRef holder;           // keeps the bits readable

    uint64_t endPage() const { return firstPage + 8 * uint64_t(bytes); }
    uint8_t byteAt(size_t i) const { return (*holder)[bitsOffset + i]; }
    bool covers(uint64_t page) const { return page >= firstPage && page < endPage(); }
    bool bit(uint64_t page) const {
        const uint64_t k = page - firstPage;
        return ((*holder)[bitsOffset + k / 8] >> (k % 8)) & 1;
    }
};

struct MapRow {
    uint8_t type = usagemap::kInline;
    MapRowPlace place;
    std::vector<MapSegment> segments;  // ascending by first page, not overlapping

    const MapSegment* segmentFor(uint64_t page) const;
    // The type-05 pages a type-1 row names (empty for type 0).
    std::vector<uint32_t> bitmapPages() const;
};

// Decodes the row at `mapPointer`. Unlike readUsageMap it does not judge the bits, so it also
// serves the global map, whose bits past the end of the file are set.
MapRow readMapRow(Pager& pager, uint32_t mapPointer, const DamageSite& site);

}  // namespace tabrook

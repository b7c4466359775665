// PageAllocator: the lowest-free-page search over the global map, growth of the file, freeing.
#include "engine/storage/page_allocator.h"

#include <algorithm>
#include <string>

#include "engine/storage/usage_map_row.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

// Serves page requests by scanning the global map upward from searchFrom_, and grows the file only
// when no set bit lies below its end. Allocating and freeing both change the map through
// setGlobalBit, which passes appender_ as the page source, so a map that needs another page gets
// it from the file's end without re-entering allocate(). The hint searchFrom_ rises on allocation,
// drops on freeing and starts over in each new transaction.
constexpr uint32_t kFirstAllocatable = 2;  // pages 0 and 1 are the header and the global map
const DamageSite kGlobalMapSite{"", 1};

MapRow globalMap(Pager& pager) { return readMapRow(pager, usagemap::kGlobalMapPointer, kGlobalMapSite); }

}  // namespace

PageAllocator::PageAllocator(Pager& pager, uint32_t pageLimit) : pager_(pager), limit_(pageLimit) {}

uint32_t PageAllocator::Appender::allocatePage() {
    if (owner_.pager_.pageCount() >= owner_.limit_) raiseDatabaseFull();
    return owner_.pager_.appendPage();
}

void PageAllocator::setGlobalBit(uint32_t page, bool free) {
    setPageInMap(pager_, usagemap::kGlobalMapPointer, page, free, MapKind::Global, appender_);
}

void PageAllocator::checkSearchHint() {
    if (searchTransaction_ == pager_.transactionNumber()) return;
    searchTransaction_ = pager_.transactionNumber();
    searchFrom_ = 2;
}

uint32_t PageAllocator::allocate() {
    pager_.checkWritable();
    checkSearchHint();
    const uint32_t pageCount = pager_.pageCount();
    // With the hint at the end of the file there is nothing to search, so the map is not read.
    const MapRow map = searchFrom_ < pageCount ? globalMap(pager_) : MapRow{};
    for (const MapSegment& segment : map.segments) {
        if (segment.firstPage >= pageCount) break;
        if (segment.firstPage + 8 * uint64_t(segment.bytes) <= searchFrom_) continue;
        const uint8_t* bits = segment.holder->data() + segment.bitsOffset;
        // Rounds down to a whole byte: hint 21 with first page 0 starts at byte 2, pages 16 to 23.
        // Pages 16 to 20 have clear bits, as nothing below the hint is free.
        const size_t firstByte = searchFrom_ > segment.firstPage ? (searchFrom_ - segment.firstPage) / 8 : 0;
        for (size_t i = firstByte; i < segment.bytes; ++i) {
            if (bits[i] == 0) continue;
            for (int b = 0; b < 8; ++b) {
                if (!(bits[i] & (1u << b))) continue;
                const uint64_t page = segment.firstPage + 8 * i + b;
                // Set bits past the end stand for pages that do not exist yet; those come from
                // appendPage below.
                if (page >= pageCount) break;
                if (page < kFirstAllocatable)
                    raiseDamage(kGlobalMapSite, "the global usage map marks page " + std::to_string(page) + " free");
                setGlobalBit(uint32_t(page), false);
                searchFrom_ = uint32_t(page) + 1;
                return uint32_t(page);
            }
        }
    }
    if (pageCount >= limit_) raiseDatabaseFull();
    const uint32_t page = pager_.appendPage();
    setGlobalBit(page, false);
    // Not page + 1: marking the page may itself have appended a bitmap page. If 500 was added and
    // the map took 501, the hint becomes 502.
    searchFrom_ = pager_.pageCount();
    return page;
}

void PageAllocator::free(uint32_t page) {
    pager_.checkWritable();
    auto refuse = [&](const std::string& why) {
        throw EngineError(err::InvalidArgument, "page " + std::to_string(page) + " cannot be freed: " + why);
    };
    if (page < kFirstAllocatable) refuse("it belongs to the engine");
    if (page >= pager_.pageCount()) refuse("it lies past the end of the file");
    const MapRow map = globalMap(pager_);
    for (uint32_t bitmapPage : map.bitmapPages())
        if (bitmapPage == page) refuse("it holds part of the global usage map");
    const MapSegment* segment = map.segmentFor(page);
    // A page outside every segment counts as used, so it may be freed.
    if (segment && segment->bit(page)) refuse("it is already free");
    setGlobalBit(page, true);
    checkSearchHint();
    // Freeing page 10 with the hint at 50 brings it back to 10; otherwise the search would pass
    // over that page.
    searchFrom_ = std::min(searchFrom_, page);
}

bool PageAllocator::isFree(uint32_t page) const {
    if (page >= pager_.pageCount()) return true;
    const MapRow map = globalMap(pager_);
    const MapSegment* segment = map.segmentFor(page);
    return segment && segment->bit(page);
}

}  // namespace tabrook

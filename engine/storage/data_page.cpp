// DataPageView: checked access to the slots of a data page.
#include "engine/storage/data_page.h"

#include <string>

namespace tabrook {
namespace {
// Hands out the rows of a page as spans and raises damage when an offset or row number is
// impossible. The constructor validates the page type and slot count, which slot() relies on when
// it reads the offset table. rowBytesAt() chains page fetch, view and slot lookup for a single row
// id. The spans point into the page's own memory, so they are valid only as long as that page is.
constexpr size_t kOffsetTable = 0x0A;
constexpr uint16_t kOffsetMask = 0x1FFF;
}  // namespace

DataPageView::DataPageView(const PageBytes& page, uint32_t number, const DamageSite& site)
    : page_(page), number_(number), site_(site) {
    site_.page = number;
    if (page[0] != kDataPageType)
        raiseDamage(site_, "expected a data page, found page type " + std::to_string(page[0]));
    slotCount_ = readU16(page.data() + 8);
    if (kOffsetTable + 2 * size_t(slotCount_) > kPageSize)
        raiseDamage(site_, "the row count " + std::to_string(slotCount_) + " does not fit the page");
}

uint32_t DataPageView::owner() const { return readU32(page_.data() + 4); }

bool DataPageView::isLongValuePage() const {
    return page_[4] == 'L' && page_[5] == 'V' && page_[6] == 'A' && page_[7] == 'L';
}

RowSlot DataPageView::slot(unsigned index) const {
    if (index >= slotCount_)
        raiseDamage(site_, "row " + std::to_string(index) + " does not exist on the page");
    const uint16_t raw = readU16(page_.data() + kOffsetTable + 2 * index);
    const size_t start = raw & kOffsetMask;
    // No length is stored: a row ends where the slot before it starts. With starts 1948 and 1898,
    // slot 1 covers 1898 to 1948, 50 bytes.
    const size_t end = index == 0 ? kPageSize : (readU16(page_.data() + kOffsetTable + 2 * (index - 1)) & kOffsetMask);
    const size_t tableEnd = kOffsetTable + 2 * size_t(slotCount_);
    RowSlot slot;
    switch (raw & 0xC000) {
        // Returns before the offset check, so a bad offset here is not raised for this slot, but
        // it still serves as the end of the next one.
        case kSlotDeleted: slot.kind = SlotKind::Deleted; return slot;
        case kSlotPointer: slot.kind = SlotKind::Pointer; break;
        case kSlotMoved: slot.kind = SlotKind::Moved; break;
        default: slot.kind = SlotKind::Normal; break;
    }
    if (start < tableEnd || start > kPageSize || end > kPageSize || end < start)
        raiseDamage(site_, "row " + std::to_string(index) + " has an impossible offset (" +
                               std::to_string(start) + " to " + std::to_string(end) + ")");
    slot.bytes = std::span<const uint8_t>(page_.data() + start, end - start);
    return slot;
}

std::span<const uint8_t> rowBytesAt(Pager& pager, RowId id, const DamageSite& site, PageRef& holder) {
    // The holder is filled first because both the view and the returned span refer to the page it
    // keeps. A pointer row is not followed; its own bytes come back.
    holder = pager.page(id.page, site);
    DataPageView view(*holder, id.page, site);
    RowSlot slot = view.slot(id.row);
    if (slot.kind == SlotKind::Deleted) {
        DamageSite where = site;
        where.page = id.page;
        raiseDamage(where, "row " + std::to_string(id.row) + " is referenced but deleted");
    }
    return slot.bytes;
}

}  // namespace tabrook

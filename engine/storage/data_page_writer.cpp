// Data page changes, keeping rows packed downward from the page end in slot order.
#include "engine/storage/data_page_writer.h"

#include <cassert>
#include <cstring>

#include "engine/storage/bytes.h"
#include "engine/storage/data_page.h"

namespace tabrook {
namespace {

// Edits a page in place so that rows stay contiguous from the page end downward, in slot order.
// Since each row's end is the start of the slot before it, changing one row's length means
// shifting the rows of all later slots and rewriting their offsets. Callers ask canAddRow() or
// canReplaceRow() first; the writers only assert the answer. Deletion is a replacement with zero
// bytes, so slot numbers stay stable.
constexpr size_t kSlotTable = 0x0A;
constexpr uint16_t kOffsetMask = 0x1FFF;

unsigned slotCount(const PageBytes& page) { return readU16(page.data() + 8); }
uint16_t rawSlot(const PageBytes& page, unsigned i) { return readU16(page.data() + kSlotTable + 2 * i); }
size_t startOf(const PageBytes& page, unsigned i) { return rawSlot(page, i) & kOffsetMask; }
size_t endOf(const PageBytes& page, unsigned i) { return i == 0 ? kPageSize : startOf(page, i - 1); }
void setSlot(PageBytes& page, unsigned i, size_t start, uint16_t flags) {
    // The flags share the 16-bit entry with the offset, so start must stay within the low 13 bits.
    writeU16(page.data() + kSlotTable + 2 * i, static_cast<uint16_t>(flags | start));
}
void setFreeSpace(PageBytes& page, size_t free) { writeU16(page.data() + 2, static_cast<uint16_t>(free)); }

}  // namespace

void formatDataPage(PageBytes& page, uint32_t owner) {
    page.fill(0);
    page[0] = kDataPageType;
    page[1] = 0x01;
    setFreeSpace(page, kPageSize - kSlotTable);
    writeU32(page.data() + 4, owner);
}

uint16_t freeSpaceOf(const PageBytes& page) { return readU16(page.data() + 2); }

bool canAddRow(const PageBytes& page, size_t length) {
    return slotCount(page) < kMaxSlots && size_t(freeSpaceOf(page)) >= length + 2;
}

uint8_t addRow(PageBytes& page, std::span<const uint8_t> row, uint16_t flags) {
    assert(canAddRow(page, row.size()));
    const unsigned n = slotCount(page);
    // On a fresh page with 2038 bytes free, a 100-byte row starts at 1948 and leaves 2038 - 100 -
    // 2 = 1936.
    const size_t start = (n == 0 ? kPageSize : startOf(page, n - 1)) - row.size();
    assert(start >= kSlotTable + 2 * (n + 1));
    std::memcpy(page.data() + start, row.data(), row.size());
    setSlot(page, n, start, flags);
    writeU16(page.data() + 8, static_cast<uint16_t>(n + 1));
    setFreeSpace(page, freeSpaceOf(page) - row.size() - 2);
    return static_cast<uint8_t>(n);
}

bool canReplaceRow(const PageBytes& page, unsigned slot, size_t length) {
    const size_t old = endOf(page, slot) - startOf(page, slot);
    // Testing length <= old first keeps the unsigned subtraction from wrapping. No 2 bytes are
    // added as in canAddRow, because the slot entry already exists.
    return length <= old || length - old <= freeSpaceOf(page);
}

void replaceRow(PageBytes& page, unsigned slot, std::span<const uint8_t> row, uint16_t flags) {
    assert(slot < slotCount(page) && canReplaceRow(page, slot, row.size()));
    const unsigned n = slotCount(page);
    const size_t end = endOf(page, slot);
    const size_t oldStart = startOf(page, slot);
    const long delta = static_cast<long>(row.size()) - static_cast<long>(end - oldStart);
    if (delta != 0) {
        // Rows of the later slots lie below this one: move them by the difference.
        const size_t low = startOf(page, n - 1);
        // With rows of 100, 50 and 30 bytes, growing slot 1 to 70 gives delta 20: the 30 bytes at
        // 1868 move to 1848, and slot 1 then starts at 1878. Source and destination can overlap,
        // hence memmove. For the last slot the length is 0.
        std::memmove(page.data() + low - delta, page.data() + low, oldStart - low);
        for (unsigned i = slot + 1; i < n; ++i) {
            const uint16_t raw = rawSlot(page, i);
            // Keeps the bits above the offset, so deleted, pointer and moved rows stay marked as
            // such.
            setSlot(page, i, (raw & kOffsetMask) - delta, raw & ~kOffsetMask);
        }
        setFreeSpace(page, freeSpaceOf(page) - delta);
    }
    const size_t start = end - row.size();
    // The empty span passed by deleteRow has a null data pointer, which memcpy must not receive
    // even for zero bytes.
    if (!row.empty()) std::memcpy(page.data() + start, row.data(), row.size());
    setSlot(page, slot, start, flags);
}

void deleteRow(PageBytes& page, unsigned slot) { replaceRow(page, slot, {}, kSlotDeleted); }

}  // namespace tabrook

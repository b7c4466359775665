// Data pages (type 01, also long-value and usage-map pages): the header, the row offset table
// and its flags, each slot's bytes. Every offset is checked; a bad one is damage.
#pragma once

#include <cstdint>
#include <span>

#include "engine/storage/damage.h"
#include "engine/storage/pager.h"

namespace tabrook {

constexpr uint8_t kDataPageType = 0x01;
constexpr uint16_t kSlotDeleted = 0xC000;
constexpr uint16_t kSlotPointer = 0x4000;  // the row holds a data pointer to the moved row
constexpr uint16_t kSlotMoved = 0x8000;    // target of a pointer row; scans skip it

enum class SlotKind { Normal, Deleted, Pointer, Moved };

struct RowSlot {
    SlotKind kind = SlotKind::Normal;
    std::span<const uint8_t> bytes;  // empty for a deleted slot
};

class DataPageView {
public:
    // Checks the page type and the offset table. `site` names the table for error messages.
    DataPageView(const PageBytes& page, uint32_t number, const DamageSite& site);

    uint32_t owner() const;  // tdef page, "LVAL" as a number, 0 for map pages
    bool isLongValuePage() const;
    uint16_t slotCount() const { return slotCount_; }
    RowSlot slot(unsigned index) const;

private:
    const PageBytes& page_;
    uint32_t number_;
    DamageSite site_;
    uint16_t slotCount_;
};

// The bytes of one row addressed by a data pointer, kept alive by `holder`.
std::span<const uint8_t> rowBytesAt(Pager& pager, RowId id, const DamageSite& site, PageRef& holder);

}  // namespace tabrook

// Changing data pages in place: formatting a fresh page, adding a row, replacing a row's bytes
// (rows below it move, its slot number stays), deleting a row (a zero-length slot flagged
// 0xC000). The free-space field is kept equal to 2048 - 10 - 2n - the rows' bytes.
#pragma once

#include <cstdint>
#include <span>

#include "engine/storage/pager_types.h"

namespace tabrook {

constexpr unsigned kMaxSlots = 255;                 // a data pointer's row number is one byte
constexpr uint32_t kLongValueOwner = 0x4C41564C;     // "LVAL" read as a little-endian u32

void formatDataPage(PageBytes& page, uint32_t owner);
uint16_t freeSpaceOf(const PageBytes& page);
// Whether a new row of `length` bytes fits (its bytes and its slot).
bool canAddRow(const PageBytes& page, size_t length);
// Adds a row in a new slot with the slot flags given (0, kSlotMoved, ...); returns the slot.
uint8_t addRow(PageBytes& page, std::span<const uint8_t> row, uint16_t flags = 0);
// Whether slot `slot` can take `length` bytes instead of its current ones.
bool canReplaceRow(const PageBytes& page, unsigned slot, size_t length);
// Replaces the slot's bytes and flags; the caller checked canReplaceRow.
void replaceRow(PageBytes& page, unsigned slot, std::span<const uint8_t> row, uint16_t flags);
void deleteRow(PageBytes& page, unsigned slot);

}  // namespace tabrook

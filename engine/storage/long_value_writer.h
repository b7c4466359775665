// Writing long values (Memo and Long Binary): inline in the row while small, one long-value row
// while it fits a page, a chain of full-page rows beyond; and freeing them again.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/storage/page_space.h"
#include "engine/storage/table_definition.h"

namespace tabrook {

// Values up to this many bytes are kept inline in the row (the original engine's largest was 31).
constexpr size_t kInlineLongValueMax = 31;
// Data bytes of one chain row: a full page's row less the 4-byte pointer to the next row.
constexpr size_t kChainChunk = 2032;

enum class LongValueForm { Inline, SingleRow, Chain };
LongValueForm longValueFormFor(size_t length);
// The size of the field in the row for a value of `length` bytes.
size_t longValueFieldSize(size_t length);

// Writes `data` into the column's long-value pages and returns the field for the row.
// `currentPage` remembers the column's page that took the last single-row value (0 when not known
// yet): it is tried first, so that the free-space map is read only when that page is full.
std::vector<uint8_t> writeLongValue(PageSpace& space, const LongValueColumnMaps& maps,
                                    std::span<const uint8_t> data, const DamageSite& site,
                                    uint32_t& currentPage);

// Deletes the long-value rows a field points to (nothing for an inline value).
void freeLongValue(PageSpace& space, std::span<const uint8_t> field, const DamageSite& site);

}  // namespace tabrook

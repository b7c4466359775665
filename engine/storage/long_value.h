// Long values (Memo and Long Binary): the 12-byte field header in the row, and the bytes it
// describes, kept inline, in one long-value row, or in a chain of long-value rows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/storage/pager.h"

namespace tabrook {

constexpr size_t kLongValueHeader = 12;
constexpr uint32_t kLongValueMaxLength = 0x3FFFFFFF;

// The length of the value a field header announces.
uint32_t longValueLength(std::span<const uint8_t> field, const DamageSite& site);

// The value's bytes. Chains are followed with loop and length checks.
std::vector<uint8_t> readLongValue(Pager& pager, std::span<const uint8_t> field, const DamageSite& site);

}  // namespace tabrook

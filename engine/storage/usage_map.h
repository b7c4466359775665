// Usage maps: the bitmaps that say which pages a table, an index or a long-value column owns.
// A map is a row on a map page: type 0 holds the bitmap inline, type 1 points to bitmap pages.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/storage/pager.h"

namespace tabrook {

// The pages whose bit is set in the map row at `mapPointer`, ascending. Pages past the end of
// the file are damage.
std::vector<uint32_t> readUsageMap(Pager& pager, uint32_t mapPointer, const DamageSite& site);

}  // namespace tabrook

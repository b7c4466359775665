// The page buffer types shared by the pager and the journal.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/storage/bytes.h"

namespace tabrook {

using PageBytes = std::array<uint8_t, kPageSize>;
using PageRef = std::shared_ptr<const PageBytes>;

}  // namespace tabrook

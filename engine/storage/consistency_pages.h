// Layout rules of one data page (also long-value and usage-map pages) for the consistency walk:
// the offset table fits, slots are packed downward in slot order, deleted slots are empty, and
// the free-space field equals 2048 - 10 - 2n - the sum of the row lengths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/pager_types.h"

namespace tabrook {

struct PageLayoutCheck {
    std::vector<std::string> problems;  // each broken rule as one line naming the page
    bool rowsReadable = true;           // false when the offset table itself cannot be trusted
};

PageLayoutCheck checkDataPageLayout(const PageBytes& page, uint32_t number);

}  // namespace tabrook

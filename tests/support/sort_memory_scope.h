// SortMemoryScope: sets the sort memory (the budget of sorts and held rows before they go to
// temporary files) for one test and puts the previous setting back when it goes.
#pragma once

#include <cstddef>

#include "engine/sql/sort_memory.h"

namespace tabrook::testing {

class SortMemoryScope {
  public:
    explicit SortMemoryScope(size_t bytes) : saved_(sql::sortMemoryBytes()) {
        sql::setSortMemoryBytes(bytes);
    }
    ~SortMemoryScope() { sql::setSortMemoryBytes(saved_); }
    SortMemoryScope(const SortMemoryScope&) = delete;
    SortMemoryScope& operator=(const SortMemoryScope&) = delete;

  private:
    size_t saved_;
};

}  // namespace tabrook::testing

// The process-wide memory budget of sorts and held query rows (64 MiB unless set).
#include "engine/sql/sort_memory.h"

#include <atomic>

namespace tabrook::sql {
namespace {
std::atomic<size_t> budget{size_t(64) << 20};
}  // namespace

size_t sortMemoryBytes() {
    return budget.load(std::memory_order_relaxed);
}

void setSortMemoryBytes(size_t bytes) {
    budget.store(bytes, std::memory_order_relaxed);
}

}  // namespace tabrook::sql

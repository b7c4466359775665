// The records of a recordset by position. Over a query's held rows the positions are the ids
// (nothing is kept per row); over a table each record's row id is kept as its 4-byte pointer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/storage/bytes.h"

namespace tabrook {

class Keyset {
  public:
    Keyset() = default;
    Keyset(const std::vector<RowId>& ids) {  // NOLINT: a table's rows convert as they are
        pointers_.reserve(ids.size());
        for (RowId id : ids) pointers_.push_back(id.pointer());
    }
    // The first `count` positions, each its own id.
    static Keyset positions(size_t count) {
        Keyset k;
        k.positional_ = true;
        k.count_ = count;
        return k;
    }

    size_t size() const { return positional_ ? count_ : pointers_.size(); }
    bool empty() const { return size() == 0; }
    RowId operator[](size_t i) const {
        return RowId::fromPointer(positional_ ? uint32_t(i) : pointers_[i]);
    }
    // The position of `id`, or size() when no record has it.
    size_t find(RowId id) const {
        if (positional_) return std::min<size_t>(id.pointer(), count_);
        return size_t(std::find(pointers_.begin(), pointers_.end(), id.pointer()) -
                      pointers_.begin());
    }
    // Over a table: a record added, a record deleted.
    void push_back(RowId id) { pointers_.push_back(id.pointer()); }
    void erase(size_t i) { pointers_.erase(pointers_.begin() + std::ptrdiff_t(i)); }
    void clear() {
        pointers_.clear();
        count_ = 0;
    }

  private:
    bool positional_ = false;
    size_t count_ = 0;
    std::vector<uint32_t> pointers_;
};

}  // namespace tabrook

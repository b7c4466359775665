// IndexPageView: an index page read where it lies, without copying its entries: the header, the
// entry starts from the bitmask, comparisons and searches on full entries, and a leaf image with
// one more entry. The same checks as decodeIndexPage; damage is reported against the page.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/storage/index_page.h"

namespace tabrook {

class IndexPageView {
  public:
    IndexPageView(const PageBytes& page, uint32_t number, const DamageSite& site);

    bool leaf() const { return leaf_; }
    uint32_t owner() const;
    uint32_t previous() const;
    uint32_t next() const;
    uint32_t tail() const;
    uint8_t prefix() const { return prefix_; }
    size_t count() const { return count_; }

    // Entry i's full bytes (key ‖ row pointer, no child) are head(i) ‖ rest(i).
    std::span<const uint8_t> head(size_t i) const;
    std::span<const uint8_t> rest(size_t i) const;
    size_t length(size_t i) const { return head(i).size() + rest(i).size(); }
    uint32_t child(size_t i) const;  // intermediate pages only
    // <0, 0, >0 as entry i's bytes sort before, equal to or after `target`.
    int compare(size_t i, std::span<const uint8_t> target) const;
    // The first entry whose bytes are >= target (count() when none is).
    size_t lowerBound(std::span<const uint8_t> target) const;
    // Whether entry i holds exactly `key` before its row pointer.
    bool hasKey(size_t i, std::span<const uint8_t> key) const;
    IndexEntry entry(size_t i) const;

    // A leaf's image with `entry` (key ‖ row pointer) added at position `at`, written as
    // encodeIndexPage would write the decoded page with that entry; none when it does not fit.
    std::optional<PageBytes> withEntry(size_t at, std::span<const uint8_t> entry) const;

  private:
    static constexpr size_t kMaxEntries = kIndexEntrySpace + 1;

    const PageBytes& bytes_;
    bool leaf_;
    uint8_t prefix_;
    size_t count_ = 0;
    std::array<uint16_t, kMaxEntries + 1> starts_;  // stored entry i: [starts_[i], starts_[i+1])
};

}  // namespace tabrook

// IndexPageView: an index page read where it lies, without copying its entries: the header, the
// entry starts found in the bitmask as they are needed (bits counted once per 64-bit word, so a
// search costs a few lookups, not a pass over every entry), comparisons and searches on full
// entries, and a leaf image with one more entry. The same checks as decodeIndexPage; a damaged
// entry is reported against the page when it is first read.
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
    // `page` and the text `site.table` names must outlive the view.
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
    // Whether `entry` can go in at `at` with every other entry keeping its stored bytes (the page
    // keeps its prefix, the entry is not the first), so that addInPlace can take it.
    bool canAddInPlace(size_t at, std::span<const uint8_t> entry) const;
    // Adds it to `page`, the very bytes this view reads, made changeable: afterwards they hold
    // what withEntry gives, apart from bytes past the entries and header fields it rewrites.
    // The view is stale after.
    void addInPlace(PageBytes& page, size_t at, std::span<const uint8_t> entry) const;

  private:
    static constexpr size_t kMaskBits = kPageSize - kIndexEntriesStart + 1;  // 0xF8 ... 0x800
    static constexpr size_t kMaskWords = (kMaskBits + 63) / 64;

    struct Span {
        size_t begin, end;  // stored entry i: [begin, end) in the page
    };
    // Where stored entry i lies, its length checked against the smallest an entry can be.
    Span stored(size_t i) const;
    Span startingAt(size_t i, size_t from) const;  // entry i > 0, its start's mask offset known
    Span checked(size_t i, Span at) const;
    int compareStored(size_t i, Span at, std::span<const uint8_t> target) const;
    // The prefix of the leaf with `entry` added at `at`, as encodeIndexPage would choose it; none
    // when it would not fit.
    std::optional<size_t> prefixWith(size_t at, std::span<const uint8_t> entry) const;
    size_t bit(size_t k) const;  // the position of the mask's k-th set bit (from 0)
    // Every entry start, as the bitmask gives them (count() + 1 values).
    void allStarts(uint16_t* out) const;
    std::span<const uint8_t> headOf(size_t i, Span at) const;
    std::span<const uint8_t> restOf(Span at) const;

    const PageBytes& bytes_;
    DamageSite site_;
    bool leaf_;
    uint8_t prefix_;
    size_t count_ = 0;
    size_t first_ = 0;  // the first entry's stored length
    std::array<uint64_t, kMaskWords>
        words_;  // the mask, bit 0 (implied) and bits past the page clear
    // rank_[w]: set bits in the words before word w; past the last word, more than any count
    // (and below 0x8000: they are compared as signed 16-bit values).
    std::array<uint16_t, 33> rank_;
    static_assert(kMaskWords < 32);
};

}  // namespace tabrook

// IndexPageView: entry starts from the bitmask, entries as prefix ‖ stored bytes, and the leaf
// image with one entry more, laid out as encodeIndexPage lays out a page.
#include "engine/storage/index_page_view.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace tabrook {
namespace {

constexpr size_t kFreeAt = 0x02;
constexpr size_t kOwnerAt = 0x04;
constexpr size_t kPreviousAt = 0x08;
constexpr size_t kNextAt = 0x0C;
constexpr size_t kTailAt = 0x10;
constexpr size_t kPrefixAt = 0x14;
constexpr size_t kMaskAt = 0x16;
constexpr size_t kChildSize = 4;
constexpr size_t kMaxPrefix = 0xFF;

// A full entry in two pieces, read as one sequence of bytes.
struct Pieces {
    std::span<const uint8_t> a, b;
    size_t size() const { return a.size() + b.size(); }
    uint8_t operator[](size_t k) const { return k < a.size() ? a[k] : b[k - a.size()]; }
};

// The length of the common start of x and y, looking from `from` on (the bytes before it are
// known to agree), at most `limit`.
size_t sharedLength(const Pieces& x, const Pieces& y, size_t from, size_t limit) {
    limit = std::min({limit, x.size(), y.size()});
    size_t k = std::min(from, limit);
    while (k < limit && x[k] == y[k]) ++k;
    return k;
}

int compareSpans(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    const size_t n = std::min(a.size(), b.size());
    if (n > 0)
        if (const int c = std::memcmp(a.data(), b.data(), n)) return c;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

void copyBytes(uint8_t* to, std::span<const uint8_t> from) {
    if (!from.empty()) std::memcpy(to, from.data(), from.size());
}

void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

IndexPageView::IndexPageView(const PageBytes& bytes, uint32_t number, const DamageSite& where)
    : bytes_(bytes) {
    const DamageSite site{where.table, number};
    if (bytes[0] != kIndexLeafPage && bytes[0] != kIndexIntermediatePage)
        raiseDamage(site, "expected an index page");
    leaf_ = bytes[0] == kIndexLeafPage;
    prefix_ = bytes[kPrefixAt];
    const size_t free = readU16(bytes.data() + kFreeAt);
    if (free > kIndexEntrySpace) raiseDamage(site, "an index page's free count is too large");
    const size_t end = kPageSize - free;

    // Entry starts: 0xF8, then every offset after it that the bitmask marks (bit k marks 0xF8 + k),
    // read eight bytes at a time: most of the mask is zero.
    static_assert(std::endian::native == std::endian::little,
                  "the bitmask is read as little-endian words");
    constexpr size_t kMaskBits = kPageSize - kIndexEntriesStart + 1;  // offsets 0xF8 ... 0x800
    constexpr size_t kMaskBytes = (kMaskBits + 7) / 8;
    uint16_t* out = starts_.data();
    if (end > kIndexEntriesStart) *out++ = uint16_t(kIndexEntriesStart);
    for (size_t byte = 0; byte < kMaskBytes; byte += 8) {
        uint64_t bits = 0;
        std::memcpy(&bits, bytes.data() + kMaskAt + byte, std::min<size_t>(8, kMaskBytes - byte));
        if (byte == 0) bits &= ~uint64_t(1);  // the first entry's start is implied
        const size_t first = byte * 8;
        if (first + 64 > kMaskBits)
            bits &= (uint64_t(1) << (kMaskBits - first)) - 1;  // past the page
        while (bits != 0) {
            *out++ = uint16_t(kIndexEntriesStart + first + size_t(__builtin_ctzll(bits)));
            bits &= bits - 1;
        }
    }
    const size_t starts = size_t(out - starts_.data());
    if (starts > 0 && starts_[starts - 1] > end)
        raiseDamage(site, "an index page marks an entry past its used bytes");
    if (end > kIndexEntriesStart && starts_[starts - 1] != end)
        raiseDamage(site, "an index page's bitmask does not mark the end of its entries");
    if (end == kIndexEntriesStart && starts > 0)
        raiseDamage(site, "an empty index page marks entries");
    count_ = starts == 0 ? 0 : starts - 1;
    if (count_ == 0) return;

    const size_t pointerSize = kRowPointerSize + (leaf_ ? 0 : kChildSize);
    const size_t firstLength = size_t(starts_[1] - starts_[0]);
    if (prefix_ > firstLength)
        raiseDamage(site, "an index page's prefix is longer than its first entry");
    size_t shortest = firstLength;
    for (size_t i = 1; i < count_; ++i)
        shortest = std::min<size_t>(shortest, size_t(starts_[i + 1] - starts_[i]) + prefix_);
    if (shortest < pointerSize + 1) raiseDamage(site, "an index entry is too short");
}

uint32_t IndexPageView::owner() const {
    return readU32(bytes_.data() + kOwnerAt);
}
uint32_t IndexPageView::previous() const {
    return readU32(bytes_.data() + kPreviousAt);
}
uint32_t IndexPageView::next() const {
    return readU32(bytes_.data() + kNextAt);
}
uint32_t IndexPageView::tail() const {
    return readU32(bytes_.data() + kTailAt);
}

// The stored form of entry i is the first entry's first `prefix` stored bytes (none for the first
// entry) followed by its own stored bytes; on intermediate pages its last four bytes are the child.
std::span<const uint8_t> IndexPageView::head(size_t i) const {
    if (i == 0) return {};
    const size_t own = size_t(starts_[i + 1] - starts_[i]);
    const size_t childInHead = leaf_ || own >= kChildSize ? 0 : kChildSize - own;
    return std::span(bytes_.data() + starts_[0], prefix_ - childInHead);
}

std::span<const uint8_t> IndexPageView::rest(size_t i) const {
    const size_t own = size_t(starts_[i + 1] - starts_[i]);
    const size_t childHere = leaf_ ? 0 : std::min(own, kChildSize);
    return std::span(bytes_.data() + starts_[i], own - childHere);
}

uint32_t IndexPageView::child(size_t i) const {
    const Pieces stored{
        i == 0 ? std::span<const uint8_t>() : std::span(bytes_.data() + starts_[0], prefix_),
        std::span(bytes_.data() + starts_[i], size_t(starts_[i + 1] - starts_[i]))};
    const size_t at = stored.size() - kChildSize;
    return (uint32_t(stored[at]) << 24) | (uint32_t(stored[at + 1]) << 16) |
           (uint32_t(stored[at + 2]) << 8) | stored[at + 3];
}

int IndexPageView::compare(size_t i, std::span<const uint8_t> target) const {
    const auto h = head(i);
    const size_t n = std::min(h.size(), target.size());
    if (n > 0)
        if (const int c = std::memcmp(h.data(), target.data(), n)) return c;
    if (target.size() < h.size()) return 1;
    return compareSpans(rest(i), target.subspan(h.size()));
}

size_t IndexPageView::lowerBound(std::span<const uint8_t> target) const {
    size_t low = 0, high = count_;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (compare(middle, target) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

bool IndexPageView::hasKey(size_t i, std::span<const uint8_t> key) const {
    if (length(i) != key.size() + kRowPointerSize) return false;
    const auto h = head(i), r = rest(i);
    const size_t inHead = std::min(h.size(), key.size());
    if (inHead > 0 && std::memcmp(h.data(), key.data(), inHead) != 0) return false;
    const size_t inRest = key.size() - inHead;
    return inRest == 0 || std::memcmp(r.data(), key.data() + inHead, inRest) == 0;
}

IndexEntry IndexPageView::entry(size_t i) const {
    IndexEntry out;
    const auto h = head(i), r = rest(i);
    out.bytes.reserve(h.size() + r.size());
    out.bytes.assign(h.begin(), h.end());
    out.bytes.insert(out.bytes.end(), r.begin(), r.end());
    if (!leaf_) out.child = child(i);
    return out;
}

std::optional<PageBytes> IndexPageView::withEntry(size_t at, std::span<const uint8_t> added) const {
    if (!leaf_) return std::nullopt;
    const size_t n = count_ + 1;
    auto piecesOf = [&](size_t k) {  // entry k of the new page
        if (k == at) return Pieces{added, {}};
        const size_t i = k < at ? k : k - 1;
        return Pieces{head(i), rest(i)};
    };
    // Every entry but the first is stored without the page's prefix.
    const size_t used = count_ == 0 ? 0 : size_t(starts_[count_] - starts_[0]);
    const size_t total = added.size() + used + (count_ == 0 ? 0 : (count_ - 1) * prefix_);
    size_t prefix = 0;
    if (total > kIndexEntrySpace) {
        // The prefix all entries share with the first, as commonPrefix finds it: the entries are
        // in order, so it is the one the first shares with the last.
        prefix = std::min(sharedLength(piecesOf(0), piecesOf(n - 1), 0, SIZE_MAX), kMaxPrefix);
        if (total - (n - 1) * prefix > kIndexEntrySpace) return std::nullopt;
    }

    PageBytes out{};
    size_t offset = kIndexEntriesStart;
    auto mark = [&](size_t where) {
        const size_t bit = where - kIndexEntriesStart;
        out[kMaskAt + bit / 8] |= uint8_t(1u << (bit % 8));
    };
    if (at > 0 && prefix == prefix_) {
        // The entries around the new one keep their stored bytes: two block copies.
        const size_t before = size_t(starts_[at] - starts_[0]),
                     after = size_t(starts_[count_] - starts_[at]);
        const size_t own = added.size() - prefix;
        std::memcpy(out.data() + offset, bytes_.data() + starts_[0], before);
        std::memcpy(out.data() + offset + before, added.data() + prefix, own);
        if (after > 0)
            std::memcpy(out.data() + offset + before + own, bytes_.data() + starts_[at], after);
        for (size_t i = 1; i <= count_; ++i) mark(starts_[i] + (i >= at ? own : 0));
        mark(starts_[at]);
        offset += before + own + after;
    } else {
        for (size_t k = 0; k < n; ++k) {
            const Pieces entry = piecesOf(k);
            if (k > 0) mark(offset);
            const size_t skip = k == 0 ? 0 : prefix;
            const size_t fromA = std::min(skip, entry.a.size());
            const size_t fromB = skip - fromA;
            copyBytes(out.data() + offset, entry.a.subspan(fromA));
            offset += entry.a.size() - fromA;
            copyBytes(out.data() + offset, entry.b.subspan(fromB));
            offset += entry.b.size() - fromB;
        }
    }
    out[0] = kIndexLeafPage;
    out[1] = 0x01;
    putU32(out.data() + kOwnerAt, owner());
    putU32(out.data() + kPreviousAt, previous());
    putU32(out.data() + kNextAt, next());
    out[kPrefixAt] = uint8_t(prefix);
    if (offset > kIndexEntriesStart) mark(offset);
    const uint16_t free = uint16_t(kPageSize - offset);
    out[kFreeAt] = uint8_t(free);
    out[kFreeAt + 1] = uint8_t(free >> 8);
    return out;
}

}  // namespace tabrook

// IndexPageView: entry starts from the bitmask, entries as prefix ‖ stored bytes, and the leaf
// image with one entry more, laid out as encodeIndexPage lays out a page.
#include "engine/storage/index_page_view.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tabrook {
namespace {

using namespace indexpage;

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

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// Bits counted per byte.
uint64_t bitsPerByte(uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    return (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
}

// selectInByte[v][r]: the position of the r-th set bit of the byte v (8 when it has no such bit).
constexpr std::array<std::array<uint8_t, 8>, 256> kSelectInByte = [] {
    std::array<std::array<uint8_t, 8>, 256> table{};
    for (size_t v = 0; v < 256; ++v) {
        size_t r = 0;
        for (auto& position : table[v]) position = 8;
        for (size_t b = 0; b < 8; ++b)
            if (v >> b & 1) table[v][r++] = uint8_t(b);
    }
    return table;
}();

// The position of the r-th set bit of `bits` (from 0), which has more than r set bits; without
// branches: the byte holding it is the first whose running count exceeds r.
size_t selectBit(uint64_t bits, size_t r) {
    const uint64_t sums = bitsPerByte(bits) * kOnes;  // byte b: set bits in bytes 0..b
    // High bit of byte b set when sums[b] <= r (no byte borrows: 0x80 + r >= 64 >= sums[b]).
    const uint64_t atMost = ((r * kOnes) | kHighs) - sums;
    const size_t byte = size_t(std::countr_zero(~atMost & kHighs)) / 8;
    const size_t before = size_t(((sums << 8) >> (8 * byte)) & 0xFF);
    return 8 * byte + kSelectInByte[(bits >> (8 * byte)) & 0xFF][r - before];
}

// rank[w + 1] = rank[w] + the set bits of words[w]; returns the offset of the highest set bit
// (0 when none is). Built twice on x86-64, with and without the popcount instruction, the one for
// the processor chosen when the program loads.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__POPCNT__) && \
    __has_attribute(target_clones)
#define POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#else
#define POPCOUNT_CLONES
#endif
POPCOUNT_CLONES size_t rankWords(const uint64_t* words, size_t count, uint16_t* rank) {
    size_t highest = 0;
    for (size_t w = 0; w < count; ++w) {
        rank[w + 1] = uint16_t(rank[w] + std::popcount(words[w]));
        if (words[w] != 0) highest = 64 * w + 63 - size_t(std::countl_zero(words[w]));
    }
    return highest;
}

void copyBytes(uint8_t* to, std::span<const uint8_t> from) {
    if (!from.empty()) std::memcpy(to, from.data(), from.size());
}

}  // namespace

IndexPageView::IndexPageView(const PageBytes& bytes, uint32_t number, const DamageSite& where)
    : bytes_(bytes), site_{where.table, number} {
    if (bytes[0] != kIndexLeafPage && bytes[0] != kIndexIntermediatePage)
        raiseDamage(site_, "expected an index page");
    leaf_ = bytes[0] == kIndexLeafPage;
    prefix_ = bytes[kPrefixAt];
    const size_t free = readU16(bytes.data() + kFreeAt);
    if (free > kIndexEntrySpace) raiseDamage(site_, "an index page's free count is too large");
    const size_t end = kPageSize - free;

    // Bit k of the mask marks an entry starting at 0xF8 + k; the first entry's start is implied.
    static_assert(std::endian::native == std::endian::little,
                  "the bitmask is read as little-endian words");
    constexpr size_t kMaskBytes = (kMaskBits + 7) / 8;
    words_[kMaskWords - 1] = 0;
    std::memcpy(words_.data(), bytes.data() + kMaskAt, kMaskBytes);
    words_[0] &= ~uint64_t(1);
    words_[kMaskWords - 1] &= (uint64_t(1) << (kMaskBits - 64 * (kMaskWords - 1))) - 1;
    rank_[0] = 0;
    for (size_t w = kMaskWords + 1; w < rank_.size(); ++w) rank_[w] = INT16_MAX;
    // Counted up to the word holding the end of the entries; the words after it hold no mark.
    const size_t used = std::min(kMaskWords, (end - kIndexEntriesStart) / 64 + 1);
    uint64_t beyond = 0;
    for (size_t w = used; w < kMaskWords; ++w) beyond |= words_[w];
    // The last marked offset after 0xF8, 0 when none is.
    const size_t highest = rankWords(words_.data(), used, rank_.data());
    for (size_t w = used + 1; w <= kMaskWords; ++w) rank_[w] = rank_[used];
    const size_t marked = rank_[kMaskWords];
    if (beyond != 0 || (highest != 0 && kIndexEntriesStart + highest > end))
        raiseDamage(site_, "an index page marks an entry past its used bytes");
    if (end > kIndexEntriesStart && kIndexEntriesStart + highest != end)
        raiseDamage(site_, "an index page's bitmask does not mark the end of its entries");
    if (end == kIndexEntriesStart && marked > 0)
        raiseDamage(site_, "an empty index page marks entries");
    count_ = end == kIndexEntriesStart ? 0 : marked;
    if (count_ == 0) return;
    first_ = bit(0);
    if (prefix_ > first_)
        raiseDamage(site_, "an index page's prefix is longer than its first entry");
    stored(0);
}

size_t IndexPageView::bit(size_t k) const {
    // The last word whose rank is at most k: as ranks only grow, the number of rank_[1..32] at
    // most k.
#if defined(__SSE2__)
    const __m128i key = _mm_set1_epi16(int16_t(k));
    auto above = [&](size_t from) {  // rank_[from + j] > k for lanes j = 0..15, a bit each
        const auto* at = reinterpret_cast<const __m128i*>(rank_.data() + from);
        return uint32_t(
            _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpgt_epi16(_mm_loadu_si128(at), key),
                                              _mm_cmpgt_epi16(_mm_loadu_si128(at + 1), key))));
    };
    const size_t w = size_t(std::countr_zero(above(1) | above(17) << 16));
#else
    size_t w = 0;
    for (size_t step = 16; step > 0; step /= 2) w += rank_[w + step] <= k ? step : 0;
#endif
    return 64 * w + selectBit(words_[w], k - rank_[w]);
}

IndexPageView::Span IndexPageView::stored(size_t i) const {
    return i == 0 ? checked(i, {kIndexEntriesStart, kIndexEntriesStart + first_})
                  : startingAt(i, bit(i - 1));
}

// Entry i (not the first) starts at mask offset `from` and ends at the next set bit.
IndexPageView::Span IndexPageView::startingAt(size_t i, size_t from) const {
    size_t w = from / 64;
    uint64_t after = words_[w] & ~((uint64_t(2) << (from % 64)) - 1);
    while (after == 0 && w + 1 < kMaskWords) after = words_[++w];
    if (after == 0) raiseDamage(site_, "an index page has fewer entries than asked for");
    return checked(i, {kIndexEntriesStart + from,
                       kIndexEntriesStart + 64 * w + size_t(std::countr_zero(after))});
}

IndexPageView::Span IndexPageView::checked(size_t i, Span at) const {
    const size_t pointerSize = kRowPointerSize + (leaf_ ? 0 : kChildSize);
    if (at.end - at.begin + (i == 0 ? 0 : prefix_) < pointerSize + 1)
        raiseDamage(site_, "an index entry is too short");
    return at;
}

void IndexPageView::allStarts(uint16_t* out) const {
    const uint16_t* const first = out;
    *out++ = uint16_t(kIndexEntriesStart);
    size_t shortest = SIZE_MAX;
    for (size_t w = 0; w < kMaskWords; ++w)
        for (uint64_t bits = words_[w]; bits != 0; bits &= bits - 1) {
            *out = uint16_t(kIndexEntriesStart + 64 * w + size_t(std::countr_zero(bits)));
            if (out - first > 1) shortest = std::min<size_t>(shortest, size_t(out[0] - out[-1]));
            ++out;
        }
    const size_t pointerSize = kRowPointerSize + (leaf_ ? 0 : kChildSize);
    if (shortest != SIZE_MAX && shortest + prefix_ < pointerSize + 1)
        raiseDamage(site_, "an index entry is too short");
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
std::span<const uint8_t> IndexPageView::headOf(size_t i, Span at) const {
    if (i == 0) return {};
    const size_t own = at.end - at.begin;
    const size_t childInHead = leaf_ || own >= kChildSize ? 0 : kChildSize - own;
    return std::span(bytes_.data() + kIndexEntriesStart, prefix_ - childInHead);
}

std::span<const uint8_t> IndexPageView::restOf(Span at) const {
    const size_t own = at.end - at.begin;
    const size_t childHere = leaf_ ? 0 : std::min(own, kChildSize);
    return std::span(bytes_.data() + at.begin, own - childHere);
}

std::span<const uint8_t> IndexPageView::head(size_t i) const {
    return headOf(i, stored(i));
}

std::span<const uint8_t> IndexPageView::rest(size_t i) const {
    return restOf(stored(i));
}

uint32_t IndexPageView::child(size_t i) const {
    const Span at = stored(i);
    const Pieces pieces{i == 0 ? std::span<const uint8_t>()
                               : std::span(bytes_.data() + kIndexEntriesStart, prefix_),
                        std::span(bytes_.data() + at.begin, at.end - at.begin)};
    const size_t last = pieces.size() - kChildSize;
    return (uint32_t(pieces[last]) << 24) | (uint32_t(pieces[last + 1]) << 16) |
           (uint32_t(pieces[last + 2]) << 8) | pieces[last + 3];
}

int IndexPageView::compare(size_t i, std::span<const uint8_t> target) const {
    return compareStored(i, stored(i), target);
}

int IndexPageView::compareStored(size_t i, Span at, std::span<const uint8_t> target) const {
    const auto h = headOf(i, at);
    const size_t n = std::min(h.size(), target.size());
    if (n > 0)
        if (const int c = std::memcmp(h.data(), target.data(), n)) return c;
    if (target.size() < h.size()) return 1;
    return compareSpans(restOf(at), target.subspan(h.size()));
}

// First over words: the first entry starting in word w or later is entry rank_[w] + 1, and when
// word w holds a start, that entry starts at its lowest set bit, found without a select. Then
// among the few entries left, by their positions.
size_t IndexPageView::lowerBound(std::span<const uint8_t> target) const {
    size_t low = 0, high = count_;  // the answer lies in [low, high]
    size_t wordLow = 0, wordHigh = kMaskWords;
    while (wordLow < wordHigh) {
        const size_t w = wordLow + (wordHigh - wordLow) / 2;
        const size_t i = size_t(rank_[w]) + 1;
        if (i >= high) {
            wordHigh = w;
            continue;
        }
        const size_t from =
            words_[w] != 0 ? 64 * w + size_t(std::countr_zero(words_[w])) : bit(i - 1);
        if (compareStored(i, startingAt(i, from), target) < 0) {
            low = i + 1;
            wordLow = w + 1;
        } else {
            high = i;
            wordHigh = w;
        }
    }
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
    const Span at = stored(i);
    const auto h = headOf(i, at), r = restOf(at);
    if (h.size() + r.size() != key.size() + kRowPointerSize) return false;
    const size_t inHead = std::min(h.size(), key.size());
    if (inHead > 0 && std::memcmp(h.data(), key.data(), inHead) != 0) return false;
    const size_t inRest = key.size() - inHead;
    return inRest == 0 || std::memcmp(r.data(), key.data() + inHead, inRest) == 0;
}

IndexEntry IndexPageView::entry(size_t i) const {
    IndexEntry out;
    const Span at = stored(i);
    const auto h = headOf(i, at), r = restOf(at);
    out.bytes.reserve(h.size() + r.size());
    out.bytes.assign(h.begin(), h.end());
    out.bytes.insert(out.bytes.end(), r.begin(), r.end());
    if (!leaf_) out.child = child(i);
    return out;
}

std::optional<size_t> IndexPageView::prefixWith(size_t at, std::span<const uint8_t> added) const {
    if (!leaf_) return std::nullopt;
    const size_t n = count_ + 1;
    const size_t end = kPageSize - readU16(bytes_.data() + kFreeAt);
    // Every entry but the first is stored without the page's prefix.
    const size_t used = end - kIndexEntriesStart;
    const size_t total = added.size() + used + (count_ == 0 ? 0 : (count_ - 1) * prefix_);
    if (total <= kIndexEntrySpace) return 0;
    // The prefix all entries share with the first, as commonPrefix finds it: the entries are in
    // order, so it is the one the first shares with the last.
    auto piecesOf = [&](size_t k) {  // entry k of the new page
        if (k == at) return Pieces{added, {}};
        const size_t i = k < at ? k : k - 1;
        const Span span = stored(i);
        return Pieces{headOf(i, span), restOf(span)};
    };
    const size_t prefix =
        std::min(sharedLength(piecesOf(0), piecesOf(n - 1), 0, SIZE_MAX), kMaxPrefix);
    if (total - (n - 1) * prefix > kIndexEntrySpace) return std::nullopt;
    return prefix;
}

bool IndexPageView::canAddInPlace(size_t at, std::span<const uint8_t> added) const {
    if (at == 0) return false;
    const std::optional<size_t> prefix = prefixWith(at, added);
    return prefix && *prefix == prefix_;
}

void IndexPageView::addInPlace(PageBytes& page, size_t at, std::span<const uint8_t> added) const {
    const size_t end = kPageSize - readU16(bytes_.data() + kFreeAt);
    const size_t from = at == count_ ? end : stored(at).begin;
    const size_t own = added.size() - prefix_;
    std::memmove(page.data() + from + own, page.data() + from, end - from);
    std::memcpy(page.data() + from, added.data() + prefix_, own);
    // The mask: marks at and after `from` move up by `own`; `from` starts the new entry.
    constexpr size_t kMaskBytes = (kMaskBits + 7) / 8;
    std::array<uint64_t, kMaskWords> mask{}, moved{};
    std::memcpy(mask.data(), page.data() + kMaskAt, kMaskBytes);
    const size_t first = from - kIndexEntriesStart;
    const size_t words = own / 64, bits = own % 64;
    for (size_t w = kMaskWords; w-- > 0;) {
        uint64_t high = mask[w];
        if (w == first / 64)
            high &= ~((uint64_t(1) << (first % 64)) - 1);
        else if (w < first / 64)
            high = 0;
        if (high == 0) continue;
        mask[w] ^= high;
        if (w + words < kMaskWords) moved[w + words] |= high << bits;
        if (bits != 0 && w + words + 1 < kMaskWords) moved[w + words + 1] |= high >> (64 - bits);
    }
    for (size_t w = 0; w < kMaskWords; ++w) mask[w] |= moved[w];
    mask[first / 64] |= uint64_t(1) << (first % 64);
    std::memcpy(page.data() + kMaskAt, mask.data(), kMaskBytes);
    const uint16_t free = uint16_t(kPageSize - end - own);
    page[kFreeAt] = uint8_t(free);
    page[kFreeAt + 1] = uint8_t(free >> 8);
}

std::optional<PageBytes> IndexPageView::withEntry(size_t at, std::span<const uint8_t> added) const {
    if (!leaf_) return std::nullopt;
    const size_t n = count_ + 1;
    const std::optional<size_t> fitting = prefixWith(at, added);
    if (!fitting) return std::nullopt;
    const size_t prefix = *fitting;
    std::array<uint16_t, kIndexEntrySpace + 2> starts;  // stored entry i: [starts[i], starts[i+1])
    allStarts(starts.data());
    auto piecesOf = [&](size_t k) {  // entry k of the new page
        if (k == at) return Pieces{added, {}};
        const size_t i = k < at ? k : k - 1;
        const std::span<const uint8_t> own(bytes_.data() + starts[i],
                                           size_t(starts[i + 1] - starts[i]));
        return Pieces{
            i == 0 ? std::span<const uint8_t>() : std::span(bytes_.data() + starts[0], prefix_),
            own};
    };

    PageBytes out{};
    size_t offset = kIndexEntriesStart;
    auto mark = [&](size_t where) {
        const size_t bit = where - kIndexEntriesStart;
        out[kMaskAt + bit / 8] |= uint8_t(1u << (bit % 8));
    };
    if (at > 0 && prefix == prefix_) {
        // The entries around the new one keep their stored bytes: two block copies.
        const size_t before = size_t(starts[at] - starts[0]),
                     after = size_t(starts[count_] - starts[at]);
        const size_t own = added.size() - prefix;
        std::memcpy(out.data() + offset, bytes_.data() + starts[0], before);
        std::memcpy(out.data() + offset + before, added.data() + prefix, own);
        if (after > 0)
            std::memcpy(out.data() + offset + before + own, bytes_.data() + starts[at], after);
        for (size_t i = 1; i <= count_; ++i) mark(starts[i] + (i >= at ? own : 0));
        mark(starts[at]);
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
    writeU32(out.data() + kOwnerAt, owner());
    writeU32(out.data() + kPreviousAt, previous());
    writeU32(out.data() + kNextAt, next());
    out[kPrefixAt] = uint8_t(prefix);
    if (offset > kIndexEntriesStart) mark(offset);
    const uint16_t free = uint16_t(kPageSize - offset);
    out[kFreeAt] = uint8_t(free);
    out[kFreeAt + 1] = uint8_t(free >> 8);
    return out;
}

}  // namespace tabrook

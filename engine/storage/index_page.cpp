// Index page layout: header fields, entry starts from the bitmask, prefix-compressed entries.
#include "engine/storage/index_page.h"

#include <algorithm>
#include <string>

#include "engine/storage/index_page_view.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

using namespace indexpage;


// Length before prefix compression: a 12-byte entry counts 12 on a leaf and 16 on an intermediate
// page, where the child follows it.
size_t storedLength(const IndexPage& page, const IndexEntry& entry) {
    return entry.bytes.size() + (page.leaf ? 0 : kChildSize);
}

// The byte at `i` of an entry's stored form (bytes, then on intermediate pages the child BE).
uint8_t storedByte(const IndexEntry& entry, size_t i) {
    if (i < entry.bytes.size()) return entry.bytes[i];
    return uint8_t(entry.child >> (8 * (3 - (i - entry.bytes.size()))));
}

}  // namespace

// Big-endian order makes plain byte comparison sort equal keys by page, then row. Only the low 24
// bits of the page are kept: page 0x012345, row 7 becomes 01 23 45 07.
IndexEntry IndexEntry::make(std::span<const uint8_t> key, RowId row) {
    IndexEntry entry;
    entry.bytes.assign(key.begin(), key.end());
    entry.bytes.push_back(uint8_t(row.page >> 16));
    entry.bytes.push_back(uint8_t(row.page >> 8));
    entry.bytes.push_back(uint8_t(row.page));
    entry.bytes.push_back(row.row);
    return entry;
}

RowId IndexEntry::row() const {
    // Needs at least four bytes; with fewer, the pointer would land before the buffer.
    const uint8_t* p = bytes.data() + bytes.size() - kRowPointerSize;
    return {(uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2], p[3]};
}

// The view's constructor checks header and bitmask before anything is copied; each entry's length
// is checked as entry(i) rebuilds its full bytes.
IndexPage decodeIndexPage(const PageBytes& bytes, uint32_t number, const DamageSite& where) {
    const IndexPageView view(bytes, number, where);
    IndexPage page;
    page.leaf = view.leaf();
    page.owner = view.owner();
    page.previous = view.previous();
    page.next = view.next();
    page.tail = view.tail();
    page.prefix = view.prefix();
    page.entries.reserve(view.count());
    for (size_t i = 0; i < view.count(); ++i) page.entries.push_back(view.entry(i));
    return page;
}

size_t commonPrefix(const IndexPage& page) {
    if (page.entries.size() < 2) return 0;
    const IndexEntry& first = page.entries.front();
    size_t length = storedLength(page, first);
    // The length can only shrink from entry to entry, so the scan stops once it reaches 0.
    for (size_t i = 1; i < page.entries.size() && length > 0; ++i) {
        const IndexEntry& other = page.entries[i];
        size_t k = 0;
        const size_t limit = std::min(length, storedLength(page, other));
        while (k < limit && storedByte(first, k) == storedByte(other, k)) ++k;
        length = k;
    }
    return length;
}

// The first entry is stored whole and the others lose the prefix: three 20-byte entries with
// prefix 5 take 20 + 15 + 15 = 50. No later entry may be shorter than the prefix, or the unsigned
// subtraction wraps.
size_t entryBytes(const IndexPage& page, size_t prefix) {
    size_t total = 0;
    for (size_t i = 0; i < page.entries.size(); ++i)
        total += storedLength(page, page.entries[i]) - (i == 0 ? 0 : prefix);
    return total;
}

// For example, 100 leaf entries of 20 bytes need 2000 of the 1800 bytes; a common prefix of 3
// saves 99 * 3, leaving 1703, so the result is 3.
int rewritePrefix(const IndexPage& page) {
    if (entryBytes(page, 0) <= kIndexEntrySpace) return 0;
    if (!page.leaf) return -1;  // intermediate pages stay uncompressed
    // Capped because the header holds the prefix length in one byte.
    const size_t prefix = std::min<size_t>(commonPrefix(page), 0xFF);
    return entryBytes(page, prefix) <= kIndexEntrySpace ? int(prefix) : -1;
}

bool fitsOnPage(const IndexPage& page) {
    return rewritePrefix(page) >= 0;
}

PageBytes encodeIndexPage(const IndexPage& page, size_t prefix) {
    // Must start zeroed, since setMaskBit only ORs bits in.
    PageBytes bytes{};
    bytes[0] = page.leaf ? kIndexLeafPage : kIndexIntermediatePage;
    bytes[1] = 0x01;
    writeU32(bytes.data() + kOwnerAt, page.owner);
    writeU32(bytes.data() + kPreviousAt, page.previous);
    writeU32(bytes.data() + kNextAt, page.next);
    writeU32(bytes.data() + kTailAt, page.leaf ? 0 : page.tail);
    bytes[kPrefixAt] = uint8_t(prefix);
    bytes[kLevelAt] = page.leaf ? 0x00 : 0x01;
    size_t at = kIndexEntriesStart;
    for (size_t i = 0; i < page.entries.size(); ++i) {
        const IndexEntry& entry = page.entries[i];
        const size_t length = storedLength(page, entry);
        // Checked before the entry is written, so no byte lands past the page; ending exactly at
        // kPageSize is allowed.
        if (at + length - (i == 0 ? 0 : prefix) > kPageSize)
            throw EngineError(err::InvalidArgument, "index entries do not fit on their page");
        // The first start is implied at 0xF8 and gets no mark.
        if (i > 0) setMaskBit(bytes, at);
        for (size_t k = (i == 0 ? 0 : prefix); k < length; ++k) bytes[at++] = storedByte(entry, k);
    }
    // This closing mark gives the last entry its end, and IndexPageView rejects a non-empty page
    // without it. An empty page must carry no mark.
    if (at > kIndexEntriesStart) setMaskBit(bytes, at);
    const uint16_t free = uint16_t(kPageSize - at);
    bytes[kFreeAt] = uint8_t(free);
    bytes[kFreeAt + 1] = uint8_t(free >> 8);
    return bytes;
}

PageBytes encodeIndexPage(const IndexPage& page) {
    const int prefix = rewritePrefix(page);
    if (prefix < 0)
        throw EngineError(err::InvalidArgument, "index entries do not fit on their page");
    return encodeIndexPage(page, size_t(prefix));
}

}  // namespace tabrook

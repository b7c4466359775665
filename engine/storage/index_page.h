// Index pages (type 04 leaf, 03 intermediate): the header, prefix compression, the entry-start
// bitmask and the free count, decoded into full entries and encoded back from them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/storage/bytes.h"
#include "engine/storage/damage.h"
#include "engine/storage/pager_types.h"

namespace tabrook {

constexpr uint8_t kIndexIntermediatePage = 0x03;
constexpr uint8_t kIndexLeafPage = 0x04;
constexpr size_t kIndexEntriesStart = 0xF8;
constexpr size_t kIndexEntrySpace = kPageSize - kIndexEntriesStart;  // 0x708
constexpr size_t kRowPointerSize = 4;                                  // page (3 BE) + row
// The longest key this engine stores: any two intermediate entries (key, row pointer, child)
// then fit on one page, so every split leaves both halves on their pages.
constexpr size_t kMaxIndexKeyLength = kIndexEntrySpace / 2 - kRowPointerSize - 4;

// Where the header fields of an index page lie, and the entry-start bitmask.
namespace indexpage {
constexpr size_t kFreeAt = 0x02;
constexpr size_t kOwnerAt = 0x04;
constexpr size_t kPreviousAt = 0x08;
constexpr size_t kNextAt = 0x0C;
constexpr size_t kTailAt = 0x10;
constexpr size_t kPrefixAt = 0x14;
constexpr size_t kLevelAt = 0x15;  // 00 leaf, 01 intermediate
constexpr size_t kMaskAt = 0x16;
constexpr size_t kChildSize = 4;    // the child page of an intermediate entry

// Marks an entry starting at byte `offset` of the page in the bitmask.
inline void setMaskBit(PageBytes& page, size_t offset) {
    const size_t i = offset - kIndexEntriesStart;
    page[kMaskAt + i / 8] |= uint8_t(1u << (i % 8));
}
}  // namespace indexpage

// One entry with its full bytes: key ‖ row pointer, and on intermediate pages the child page.
struct IndexEntry {
    std::vector<uint8_t> bytes;  // key ‖ data page (3 bytes BE) ‖ row; entries sort by these
    uint32_t child = 0;          // intermediate pages only

    static IndexEntry make(std::span<const uint8_t> key, RowId row);
    std::span<const uint8_t> key() const { return std::span(bytes).first(bytes.size() - kRowPointerSize); }
    RowId row() const;
    bool operator==(const IndexEntry&) const = default;
};

struct IndexPage {
    bool leaf = true;
    uint32_t owner = 0;     // the table's tdef page
    uint32_t previous = 0;  // neighbours on the same level, 0 at its ends
    uint32_t next = 0;
    uint32_t tail = 0;      // intermediate: the last page of the level below
    uint8_t prefix = 0;     // as read; encoding chooses its own
    std::vector<IndexEntry> entries;
};

// Decodes page `number`; a broken header, bitmask or entry is damage reported against `site`.
IndexPage decodeIndexPage(const PageBytes& page, uint32_t number, const DamageSite& site);

// The length of the longest prefix shared by the stored forms of all entries (0 for < 2 entries).
size_t commonPrefix(const IndexPage& page);
// Bytes the entries take with prefix length `prefix`.
size_t entryBytes(const IndexPage& page, size_t prefix);
// The prefix length a page is rewritten with: 0 when the entries fit that way, else (leaves
// only) their common prefix. -1 when they do not fit at all.
int rewritePrefix(const IndexPage& page);
bool fitsOnPage(const IndexPage& page);

// The page image with prefix length `prefix` (at most the common prefix; the entries must fit).
// Bytes after the last entry are zero.
PageBytes encodeIndexPage(const IndexPage& page, size_t prefix);
// The same with rewritePrefix(page); the entries must fit.
PageBytes encodeIndexPage(const IndexPage& page);

}  // namespace tabrook

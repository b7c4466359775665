// readUsageMap: decoding type-0 (inline) and type-1 (indirect) usage-map rows.
#include "engine/storage/usage_map.h"

#include <string>

#include "engine/storage/data_page.h"

namespace tabrook {
namespace {

// Turns a stored usage map into a list of page numbers. readUsageMap finds the row, chooses the
// layout by its first byte and hands each bitmap, with the page number its first bit stands for,
// to collectBits. That helper appends to one shared vector, and since bitmaps are visited in slot
// order the result is ascending.
constexpr uint8_t kBitmapPageType = 0x05;
constexpr size_t kBitmapPageBits = (kPageSize - 4) * 8;

void collectBits(const uint8_t* bitmap, size_t bytes, uint64_t firstPage, uint32_t pageCount,
                 std::vector<uint32_t>& out, const DamageSite& site) {
    for (size_t i = 0; i < bytes; ++i) {
        if (bitmap[i] == 0) continue;
        for (int bit = 0; bit < 8; ++bit) {
            if (!(bitmap[i] & (1u << bit))) continue;
            // Bits count from the lowest of each byte: with firstPage 100, byte 2 and bit 3 give
            // 100 + 16 + 3 = 119. The 64-bit sum cannot wrap before the range check.
            const uint64_t page = firstPage + i * 8 + bit;
            if (page >= pageCount)
                raiseDamage(site, "a usage map names page " + std::to_string(page) +
                                      " past the end of the file");
            out.push_back(static_cast<uint32_t>(page));
        }
    }
}

}  // namespace

std::vector<uint32_t> readUsageMap(Pager& pager, uint32_t mapPointer, const DamageSite& site) {
    PageRef holder;
    const RowId id = RowId::fromPointer(mapPointer);
    auto row = rowBytesAt(pager, id, site, holder);
    DamageSite where = site;
    where.page = id.page;
    if (row.empty()) raiseDamage(where, "a usage map row is empty");
    std::vector<uint32_t> pages;
    if (row[0] == 0) {
        // Exactly 5 bytes is accepted and yields no pages.
        if (row.size() < 5) raiseDamage(where, "a usage map row is too short");
        collectBits(row.data() + 5, row.size() - 5, readU32(row.data() + 1), pager.pageCount(), pages, where);
    } else if (row[0] == 1) {
        // Only whole 4-byte entries are read; stray bytes at the end are ignored.
        for (size_t i = 0; 1 + 4 * (i + 1) <= row.size(); ++i) {
            const uint32_t bitmapPage = readU32(row.data() + 1 + 4 * i);
            // An empty slot still uses up its stretch, so slot 2 starts at page 32704 whether or
            // not slot 1 is filled.
            if (bitmapPage == 0) continue;
            PageRef bitmap = pager.page(bitmapPage, where);
            if ((*bitmap)[0] != kBitmapPageType) {
                DamageSite at = where;
                at.page = bitmapPage;
                raiseDamage(at, "expected a usage bitmap page");
            }
            collectBits(bitmap->data() + 4, kPageSize - 4, uint64_t(i) * kBitmapPageBits,
                        pager.pageCount(), pages, where);
        }
    } else {
        raiseDamage(where, "unknown usage map type " + std::to_string(row[0]));
    }
    return pages;
}

}  // namespace tabrook

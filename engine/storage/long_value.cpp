// readLongValue: inline, single-row and chained long values.
#include "engine/storage/long_value.h"

#include <string>
#include <unordered_set>

#include "engine/storage/bytes.h"
#include "engine/storage/data_page.h"

namespace tabrook {
namespace {

// Turns the field stored in a row into the full bytes of its long value. The top two bits of the
// field's byte 3 choose the form: the bytes follow the header, fill one row elsewhere, or are
// spread over a chain of rows. Every form is checked against the length in the header before bytes
// are returned, and a mismatch is raised as damage.
constexpr uint8_t kInline = 0x80;
constexpr uint8_t kSingleRow = 0x40;

// `holder` keeps the page of the returned row, so callers copy the bytes out before they use it
// for another row.
std::span<const uint8_t> longValueRow(Pager& pager, uint32_t pointer, const DamageSite& site, PageRef& holder) {
    const RowId id = RowId::fromPointer(pointer);
    holder = pager.page(id.page, site);
    DataPageView view(*holder, id.page, site);
    if (!view.isLongValuePage()) {
        DamageSite where = site;
        where.page = id.page;
        raiseDamage(where, "a long value points to a page that holds no long values");
    }
    return rowBytesAt(pager, id, site, holder);
}

}  // namespace

uint32_t longValueLength(std::span<const uint8_t> field, const DamageSite& site) {
    if (field.size() < kLongValueHeader) raiseDamage(site, "a long value's header is cut short");
    // The flag bits share these four bytes with the length and are masked off.
    return readU32(field.data()) & kLongValueMaxLength;
}

std::vector<uint8_t> readLongValue(Pager& pager, std::span<const uint8_t> field, const DamageSite& site) {
    const uint32_t length = longValueLength(field, site);
    const uint8_t flags = field[3] & 0xC0;
    if (flags == kInline) {
        // The subtraction cannot wrap, as longValueLength has already refused a field shorter than
        // the header.
        if (field.size() - kLongValueHeader < length) raiseDamage(site, "an inline long value is cut short");
        return {field.begin() + kLongValueHeader, field.begin() + kLongValueHeader + length};
    }
    PageRef holder;
    const uint32_t first = readU32(field.data() + 4);
    if (flags == kSingleRow) {
        auto row = longValueRow(pager, first, site, holder);
        if (row.size() < length) raiseDamage(site, "a long value row is shorter than its value");
        return {row.begin(), row.begin() + length};
    }
    // Only 0xC0, both bits set, is refused here; zero means a chain.
    if (flags != 0) raiseDamage(site, "a long value has unknown flags");
    // Only allocate what the file could hold: a damaged length must not exhaust memory.
    if (uint64_t(length) > uint64_t(pager.pageCount()) * kPageSize)
        raiseDamage(site, "a long value claims more bytes than the file holds");
    std::vector<uint8_t> out;
    out.reserve(length);
    std::unordered_set<uint32_t> seen;
    uint32_t pointer = first;
    while (out.size() < length) {
        if (pointer == 0) raiseDamage(site, "a long value chain ends before its length");
        // No pointer is followed twice, so the loop ends even when rows carry no data.
        if (!seen.insert(pointer).second) {
            const RowId again = RowId::fromPointer(pointer);
            raiseDamage(site, "a long value chain loops back to page " + std::to_string(again.page) +
                                  ", row " + std::to_string(again.row));
        }
        auto row = longValueRow(pager, pointer, site, holder);
        if (row.size() < 4) raiseDamage(site, "a long value chain row is too short");
        pointer = readU32(row.data());
        // The first 4 bytes of a chain row point to the next one. For a length of 5000 and rows of
        // 2004 bytes, the rows give 2000, 2000 and 1000, and the third row's pointer is not
        // followed.
        const size_t take = std::min<size_t>(row.size() - 4, length - out.size());
        out.insert(out.end(), row.begin() + 4, row.begin() + 4 + take);
    }
    return out;
}

}  // namespace tabrook

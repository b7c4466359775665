// Long values: the field header (u32 length with the form in its top bits, a data pointer, 4
// zero bytes) and the long-value rows on the column's own pages.
#include "engine/storage/long_value_writer.h"

#include <cstring>

#include "engine/storage/bytes.h"
#include "engine/storage/data_page.h"
#include "engine/storage/data_page_writer.h"
#include "engine/storage/long_value.h"
#include "engine/storage/row_encoder.h"

namespace tabrook {
namespace {

constexpr uint8_t kInlineFlag = 0x80;
constexpr uint8_t kSingleRowFlag = 0x40;

std::vector<uint8_t> header(uint32_t length, uint8_t flags, uint32_t pointer) {
    std::vector<uint8_t> field(kLongValueHeader, 0);
    writeU32(field.data(), length | (uint32_t(flags) << 24));
    writeU32(field.data() + 4, pointer);
    return field;
}

void formatLongValuePage(PageBytes& page) {
    formatDataPage(page, 0);
    std::memcpy(page.data() + 4, "LVAL", 4);
}

// A page of the column with room for `length` more bytes: the current one, else (before there is
// one) the last page of its free-space map, else a new one. The map is read only once: read for
// every filled page, it made the cost of a value grow with the pages written before it.
uint32_t pageWithRoom(PageSpace& space, const LongValueColumnMaps& maps, size_t length, const DamageSite& site,
                      uint32_t& currentPage) {
    if (currentPage != 0 && canAddRow(*space.pager().page(currentPage, site), length)) return currentPage;
    if (maps.freeMap != 0 && currentPage == 0) {
        const auto pages = space.pagesInMap(maps.freeMap, site);
        if (!pages.empty() && pages.back() != currentPage && canAddRow(*space.pager().page(pages.back(), site), length))
            return currentPage = pages.back();
    }
    const uint32_t number = space.allocatePage();
    formatLongValuePage(space.pager().modify(number));
    space.markInMap(maps.usedMap, number, true);
    if (maps.freeMap != 0) space.markInMap(maps.freeMap, number, true);
    return currentPage = number;
}

uint32_t addLongValueRow(PageSpace& space, uint32_t page, std::span<const uint8_t> row) {
    const uint8_t slot = addRow(space.pager().modify(page), row);
    return RowId{page, slot}.pointer();
}

}  // namespace

LongValueForm longValueFormFor(size_t length) {
    if (length <= kInlineLongValueMax) return LongValueForm::Inline;
    if (length <= kMaxRowLength) return LongValueForm::SingleRow;
    return LongValueForm::Chain;
}

size_t longValueFieldSize(size_t length) {
    return kLongValueHeader + (longValueFormFor(length) == LongValueForm::Inline ? length : 0);
}

std::vector<uint8_t> writeLongValue(PageSpace& space, const LongValueColumnMaps& maps,
                                    std::span<const uint8_t> data, const DamageSite& site,
                                    uint32_t& currentPage) {
    const auto length = static_cast<uint32_t>(data.size());
    switch (longValueFormFor(data.size())) {
        case LongValueForm::Inline: {
            auto field = header(length, kInlineFlag, 0);
            field.insert(field.end(), data.begin(), data.end());
            return field;
        }
        case LongValueForm::SingleRow: {
            const uint32_t page = pageWithRoom(space, maps, data.size(), site, currentPage);
            return header(length, kSingleRowFlag, addLongValueRow(space, page, data));
        }
        case LongValueForm::Chain: break;
    }
    // Back to front, so that each row knows its successor; each chunk on a page of its own.
    uint32_t next = 0;
    std::vector<uint8_t> row;
    for (size_t end = data.size(); end > 0;) {
        const size_t chunk = (end - 1) % kChainChunk + 1;
        const size_t start = end - chunk;
        row.assign(4, 0);
        writeU32(row.data(), next);
        row.insert(row.end(), data.begin() + start, data.begin() + end);
        const uint32_t page = space.allocatePage();
        formatLongValuePage(space.pager().modify(page));
        space.markInMap(maps.usedMap, page, true);
        next = addLongValueRow(space, page, row);
        end = start;
    }
    return header(length, 0, next);
}

void freeLongValue(PageSpace& space, std::span<const uint8_t> field, const DamageSite& site) {
    if (field.size() < kLongValueHeader) return;
    const uint8_t flags = field[3] & 0xC0;
    if (flags == kInlineFlag) return;
    uint32_t pointer = readU32(field.data() + 4);
    for (int guard = 0; pointer != 0 && guard < 600000; ++guard) {
        const RowId id = RowId::fromPointer(pointer);
        PageRef page = space.pager().page(id.page, site);
        DataPageView view(*page, id.page, site);
        RowSlot slot = view.slot(id.row);
        uint32_t next = 0;
        if (flags == 0 && slot.bytes.size() >= 4) next = readU32(slot.bytes.data());
        if (slot.kind != SlotKind::Deleted) deleteRow(space.pager().modify(id.page), id.row);
        if (flags == kSingleRowFlag) break;
        pointer = next;
    }
}

}  // namespace tabrook

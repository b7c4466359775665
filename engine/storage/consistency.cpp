// checkConsistency: one walk over the catalog's tables claiming every page a structure uses, then
// the claims held against the global map; data-page layout, rows and long values on the way.
#include "engine/storage/consistency.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "engine/storage/catalog.h"
#include "engine/storage/consistency_pages.h"
#include "engine/storage/data_page.h"
#include "engine/storage/long_value.h"
#include "engine/storage/row_decoder.h"
#include "engine/storage/usage_map_row.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

constexpr uint8_t kTdefPageType = 0x02;
constexpr uint8_t kIndexIntermediate = 0x03;
constexpr uint8_t kIndexLeaf = 0x04;

bool isLongValuePage(const PageBytes& p) {
    return p[0] == kDataPageType && p[4] == 'L' && p[5] == 'V' && p[6] == 'A' && p[7] == 'L';
}

std::string pageText(uint64_t page) { return "page " + std::to_string(page); }
std::string rowText(RowId id) { return pageText(id.page) + " row " + std::to_string(id.row); }
std::string quoted(const std::string& name) { return "\"" + name + "\""; }

class Walk {
public:
    explicit Walk(JetFile& file)
        : pager_(file.pager()), codePage_(file.codePage()), claims_(pager_.pageCount()),
          free_(pager_.pageCount(), false) {}

    std::vector<std::string> run() {
        claim(0, "the file header");
        claim(1, "the global usage map");
        if (!readGlobalMap()) return problems_;
        std::vector<CatalogEntry> catalog;
        try {
            catalog = readCatalog(pager_, codePage_);
        } catch (const EngineError& e) {
            report("the catalog cannot be read: " + e.text);
            return problems_;
        }
        for (const CatalogEntry& entry : catalog)
            if (entry.isTable()) checkTable(entry.tdefPage(), entry.name);
        accountPages();
        return problems_;
    }

private:
    void report(std::string text) { problems_.push_back(std::move(text)); }
    void reportAll(std::vector<std::string> lines) {
        for (std::string& line : lines) report(std::move(line));
    }

    void claim(uint32_t page, const std::string& what) {
        if (page >= claims_.size()) {
            report(what + " is on " + pageText(page) + ", past the end of the file");
            return;
        }
        if (claims_[page].empty())
            claims_[page] = what;
        else
            report(pageText(page) + " is used both as " + claims_[page] + " and as " + what);
    }

    bool readGlobalMap() {
        std::optional<MapRow> map;
        try {
            map = readMapRow(pager_, usagemap::kGlobalMapPointer, {"", 1});
        } catch (const EngineError& e) {
            report("the global usage map cannot be read: " + e.text);
            return false;
        }
        reportAll(checkDataPageLayout(*pager_.page(1), 1).problems);
        if (map->place.length != usagemap::kRowSize)
            report("the global usage map is " + std::to_string(map->place.length) + " bytes long instead of 133");
        for (uint32_t page : map->bitmapPages()) claim(page, "a bitmap page of the global usage map");
        const uint32_t count = pager_.pageCount();
        uint64_t usedPastEnd = 0;
        for (const MapSegment& segment : map->segments)
            for (uint64_t page = segment.firstPage; page < segment.endPage(); ++page) {
                if (page < count)
                    free_[page] = segment.bit(page);
                else if (!segment.bit(page))
                    ++usedPastEnd;
            }
        if (usedPastEnd)
            report("the global usage map marks " + std::to_string(usedPastEnd) +
                   " pages past the end of the file as used");
        for (uint32_t page = 0; page < count; ++page)
            if (!map->segmentFor(page)) {
                report("the global usage map does not reach " + pageText(page) + " (the file has " +
                       std::to_string(count) + " pages)");
                break;
            }
        return true;
    }

    // The pages set in a table, index or long-value map; claims its row's page and bitmap pages.
    std::optional<std::vector<uint32_t>> mapPages(uint32_t pointer, const std::string& what) {
        std::optional<MapRow> map;
        try {
            map = readMapRow(pager_, pointer, {});
        } catch (const EngineError& e) {
            report(what + " cannot be read: " + e.text);
            return std::nullopt;
        }
        if (mapRowPages_.insert(map->place.page).second) {
            claim(map->place.page, "a usage-map page");
            checkMapPage(map->place.page);
        }
        if (map->place.length != usagemap::kRowSize)
            report(what + " (" + rowText(RowId::fromPointer(pointer)) + ") is " +
                   std::to_string(map->place.length) + " bytes long instead of 133");
        for (uint32_t page : map->bitmapPages()) claim(page, "a bitmap page of " + what);
        std::vector<uint32_t> pages;
        bool pastEnd = false;
        for (const MapSegment& segment : map->segments)
            for (size_t i = 0; i < segment.bytes; ++i) {
                const uint8_t bits = segment.byteAt(i);
                for (unsigned b = 0; bits != 0 && b < 8; ++b) {
                    if (!(bits & (1u << b))) continue;
                    const uint64_t page = segment.firstPage + 8 * i + b;
                    if (page < pager_.pageCount()) {
                        pages.push_back(uint32_t(page));
                    } else if (!pastEnd) {
                        report(what + " names " + pageText(page) + ", past the end of the file");
                        pastEnd = true;
                    }
                }
            }
        return pages;
    }

    void checkMapPage(uint32_t page) {
        PageRef bytes = pager_.page(page);
        if ((*bytes)[0] != kDataPageType) {
            report(pageText(page) + " holds usage maps but is not a data page");
            return;
        }
        if (readU32(bytes->data() + 4) != 0)
            report(pageText(page) + " holds usage maps but names page " +
                   std::to_string(readU32(bytes->data() + 4)) + " as its owner instead of 0");
        reportAll(checkDataPageLayout(*bytes, page).problems);
    }

    // The definition's pages, first and continuation, as the reader assembles them.
    void claimDefinitionPages(uint32_t tdefPage, const std::string& table) {
        std::set<uint32_t> seen;
        size_t streamLength = 0;
        uint32_t page = tdefPage;
        while (true) {
            if (page >= pager_.pageCount() || !seen.insert(page).second) return;  // reported by the reader
            PageRef bytes = pager_.page(page);
            if ((*bytes)[0] != kTdefPageType) return;
            claim(page, streamLength == 0 ? "the definition of table " + quoted(table)
                                          : "a continuation page of table " + quoted(table));
            streamLength += streamLength == 0 ? kPageSize : kPageSize - 8;
            if (streamLength >= readU32(pager_.page(tdefPage)->data() + 8)) return;
            page = readU32(bytes->data() + 4);
            if (page == 0) return;
        }
    }

    void checkTable(uint32_t tdefPage, const std::string& name) {
        claimDefinitionPages(tdefPage, name);
        TableDefinition def;
        try {
            def = readTableDefinition(pager_, tdefPage, codePage_, name);
        } catch (const EngineError& e) {
            report(e.text);
            return;
        }
        const std::string table = "table " + quoted(name);
        const auto owned = mapPages(def.ownedMap, "the page map of " + table);
        const auto withSpace = mapPages(def.freeMap, "the free-space map of " + table);
        if (owned && withSpace) {
            const std::set<uint32_t> ownedSet(owned->begin(), owned->end());
            for (uint32_t page : *withSpace)
                if (!ownedSet.count(page))
                    report("the free-space map of " + table + " names " + pageText(page) +
                           ", which the table does not own");
        }
        for (size_t i = 0; i < def.realIndexes.size(); ++i) checkIndexPages(def, i, table);

        std::map<uint16_t, std::set<uint32_t>> longValuePages;  // by column number
        for (const LongValueColumnMaps& maps : def.longValueMaps) {
            const ColumnDefinition* column = def.columnByNumber(maps.columnNumber);
            const std::string what = table + " column " + (column ? quoted(column->name) : std::to_string(maps.columnNumber));
            const auto used = mapPages(maps.usedMap, "the long-value map of " + what);
            if (!used) continue;
            for (uint32_t page : *used) {
                claim(page, "a long-value page of " + what);
                checkLongValuePage(page, what);
            }
            longValuePages[maps.columnNumber] = {used->begin(), used->end()};
            if (maps.freeMap == 0) continue;
            if (const auto roomy = mapPages(maps.freeMap, "the long-value free-space map of " + what))
                for (uint32_t page : *roomy)
                    if (!longValuePages[maps.columnNumber].count(page))
                        report("the long-value free-space map of " + what + " names " + pageText(page) +
                               ", which is not in the column's long-value map");
        }
        if (owned) checkRows(def, *owned, table, longValuePages);
    }

    void checkIndexPages(const TableDefinition& def, size_t i, const std::string& table) {
        const RealIndexDefinition& index = def.realIndexes[i];
        const std::string what = "index " + std::to_string(i) + " of " + table;
        const auto pages = mapPages(index.mapPointer, "the map of " + what);
        if (!pages) return;
        for (uint32_t page : *pages) {
            claim(page, "a page of " + what);
            PageRef bytes = pager_.page(page);
            if ((*bytes)[0] != kIndexIntermediate && (*bytes)[0] != kIndexLeaf)
                report(pageText(page) + " is in the map of " + what + " but is not an index page");
            else if (readU32(bytes->data() + 4) != def.tdefPage)
                report(pageText(page) + " of " + what + " names page " + std::to_string(readU32(bytes->data() + 4)) +
                       " as its table");
        }
        if (std::find(pages->begin(), pages->end(), index.rootPage) == pages->end())
            report("the root " + pageText(index.rootPage) + " of " + what + " is not in its map");
    }

    void checkLongValuePage(uint32_t page, const std::string& what) {
        PageRef bytes = pager_.page(page);
        if (!isLongValuePage(*bytes)) {
            report(pageText(page) + " is in the long-value map of " + what + " but is not a long-value page");
            return;
        }
        reportAll(checkDataPageLayout(*bytes, page).problems);
    }

    void checkRows(const TableDefinition& def, const std::vector<uint32_t>& pages, const std::string& table,
                   const std::map<uint16_t, std::set<uint32_t>>& longValuePages);

    void accountPages() {
        for (uint32_t page = 0; page < claims_.size(); ++page) {
            if (free_[page] && !claims_[page].empty())
                report(pageText(page) + " is marked free in the global usage map but is " + claims_[page]);
            else if (!free_[page] && claims_[page].empty())
                report(pageText(page) + " is marked used in the global usage map but belongs to nothing");
        }
    }

    Pager& pager_;
    const CodePage& codePage_;
    std::vector<std::string> problems_;
    std::vector<std::string> claims_;  // what uses each page, by page number
    std::vector<bool> free_;
    std::set<uint32_t> mapRowPages_;
};

// The long-value rows a field refers to (none for an inline value), chains followed with a guard.
std::vector<RowId> longValueRows(Pager& pager, std::span<const uint8_t> field) {
    if (field.size() < kLongValueHeader || (field[3] & 0x80)) return {};
    const uint32_t first = readU32(field.data() + 4);
    if (field[3] & 0x40) return {RowId::fromPointer(first)};
    std::vector<RowId> rows;
    std::set<uint32_t> seen;
    for (uint32_t pointer = first; pointer != 0 && seen.insert(pointer).second;) {
        const RowId id = RowId::fromPointer(pointer);
        rows.push_back(id);
        PageRef holder;
        const auto bytes = rowBytesAt(pager, id, {}, holder);
        if (bytes.size() < 4) break;
        pointer = readU32(bytes.data());
    }
    return rows;
}

void Walk::checkRows(const TableDefinition& def, const std::vector<uint32_t>& pages, const std::string& table,
                     const std::map<uint16_t, std::set<uint32_t>>& longValuePages) {
    const std::set<uint32_t> ownedSet(pages.begin(), pages.end());
    std::vector<RowId> live;             // normal rows and pointer rows, in scan order
    std::map<RowId, int> movedRows;      // moved row -> how many pointer rows name it
    bool rowsComplete = true;
    for (uint32_t page : pages) {
        claim(page, "a data page of " + table);
        PageRef bytes = pager_.page(page);
        if ((*bytes)[0] != kDataPageType) {
            report(pageText(page) + " is in the page map of " + table + " but is not a data page");
            continue;
        }
        const uint32_t owner = readU32(bytes->data() + 4);
        if (owner != def.tdefPage)
            report(pageText(page) + " is in the page map of " + table + " but names page " + std::to_string(owner) +
                   " as its table");
        PageLayoutCheck layout = checkDataPageLayout(*bytes, page);
        reportAll(std::move(layout.problems));
        if (!layout.rowsReadable) {
            rowsComplete = false;
            continue;
        }
        DataPageView view(*bytes, page, {def.name, page});
        for (unsigned slot = 0; slot < view.slotCount(); ++slot) {
            const SlotKind kind = view.slot(slot).kind;
            const RowId id{page, uint8_t(slot)};
            if (kind == SlotKind::Normal || kind == SlotKind::Pointer) live.push_back(id);
            if (kind == SlotKind::Moved) movedRows.emplace(id, 0);
        }
    }
    if (rowsComplete && def.rowCount != live.size())
        report(table + ": its definition counts " + std::to_string(def.rowCount) + " rows but " +
               std::to_string(live.size()) + " are stored");

    RowDecoder decoder(def, codePage_, pager_);
    std::map<RowId, int> longValueUses;
    for (RowId id : live) {
        PageRef holder = pager_.page(id.page);
        DataPageView view(*holder, id.page, {def.name, id.page});
        RowSlot slot = view.slot(id.row);
        uint32_t rowPage = id.page;
        if (slot.kind == SlotKind::Pointer) {
            if (slot.bytes.size() != 4) {
                report(table + ", " + rowText(id) + ": a pointer row of " + std::to_string(slot.bytes.size()) +
                       " bytes instead of 4");
                continue;
            }
            const RowId target = RowId::fromPointer(readU32(slot.bytes.data()));
            auto moved = movedRows.find(target);
            if (!ownedSet.count(target.page) || moved == movedRows.end()) {
                report(table + ", " + rowText(id) + ": points to " + rowText(target) +
                       ", which is no moved row of the table");
                continue;
            }
            if (++moved->second > 1) continue;  // reported below
            holder = pager_.page(target.page);
            DataPageView targetView(*holder, target.page, {def.name, target.page});
            slot = targetView.slot(target.row);
            rowPage = target.page;
        }
        try {
            decoder.load(slot.bytes, rowPage);
            for (size_t i = 0; i < def.columns.size(); ++i) {
                const ColumnDefinition& column = def.columns[i];
                if (column.isLongValue()) {
                    const auto lvPages = longValuePages.find(column.number);
                    for (RowId lv : longValueRows(pager_, decoder.storedBytes(i))) {
                        ++longValueUses[lv];
                        if (lvPages == longValuePages.end() || !lvPages->second.count(lv.page))
                            report(table + ", " + rowText(id) + ": the long value of column " + quoted(column.name) +
                                   " lies on " + pageText(lv.page) + ", outside the column's long-value map");
                    }
                }
                decoder.value(i);
            }
        } catch (const EngineError& e) {
            report(table + ", " + rowText(id) + ": " + e.text);
        }
    }
    for (const auto& [id, uses] : movedRows)
        if (uses != 1)
            report(table + ", " + rowText(id) + ": a moved row named by " + std::to_string(uses) +
                   " pointer rows instead of 1");
    for (const auto& [columnNumber, lvPages] : longValuePages)
        for (uint32_t page : lvPages) {
            PageRef bytes = pager_.page(page);
            if (!isLongValuePage(*bytes) || !checkDataPageLayout(*bytes, page).rowsReadable) continue;  // reported
            DataPageView view(*bytes, page, {def.name, page});
            for (unsigned slot = 0; slot < view.slotCount(); ++slot) {
                if (view.slot(slot).kind == SlotKind::Deleted) continue;
                const RowId id{page, uint8_t(slot)};
                const auto found = longValueUses.find(id);
                const int uses = found == longValueUses.end() ? 0 : found->second;
                if (uses != 1)
                    report(table + ", long-value " + rowText(id) + " is used by " + std::to_string(uses) +
                           " values instead of 1");
            }
        }
}

}  // namespace

std::vector<std::string> checkConsistency(JetFile& file) { return Walk(file).run(); }

}  // namespace tabrook

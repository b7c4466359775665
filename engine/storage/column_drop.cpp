// dropColumn: refusals first, then the definition rewritten without the column and the pages of
// a long-value column's maps freed, in one structure change.
#include "engine/storage/column_drop.h"

#include <algorithm>
#include <set>

#include "engine/storage/catalog_rows.h"
#include "engine/storage/data_page.h"
#include "engine/storage/map_release.h"
#include "engine/storage/relationships.h"
#include "engine/storage/table_catalog_writer.h"
#include "engine/storage/usage_map_row.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

const CatalogEntry& userTable(const JetFile& file, const std::string& name) {
    const CatalogEntry* entry = findTable(file, name);
    if (!entry) throw EngineError(err::ItemNotFound, "there is no table '" + name + "'");
    if (static_cast<uint32_t>(entry->flags) & kCatalogObjectFlagsSystem)
        throw EngineError(kNoPermission, "table '" + entry->name +
                                             "' belongs to the engine and cannot be changed");
    return *entry;
}

void refuseRelationshipColumn(JetFile& file, const std::string& table, const std::string& column) {
    const CodePage& codePage = file.codePage();
    for (const Relationship& r : readRelationships(file))
        for (const RelationshipField& f : r.fields)
            if ((sameObjectName(codePage, r.table, table) &&
                 sameObjectName(codePage, f.column, column)) ||
                (sameObjectName(codePage, r.foreignTable, table) &&
                 sameObjectName(codePage, f.foreignColumn, column)))
                throw EngineError(kInRelationship, "field '" + column + "' of table '" + table +
                                                       "' is part of relationship '" + r.name +
                                                       "'; delete the relationship first");
}

void refuseIndexColumn(const TableDefinition& def, uint16_t number, const std::string& column) {
    for (size_t real = 0; real < def.realIndexes.size(); ++real) {
        const auto& columns = def.realIndexes[real].columns;
        if (std::none_of(columns.begin(), columns.end(),
                         [&](const IndexColumn& c) { return c.columnNumber == number; }))
            continue;
        std::string index = "an index";
        for (const LogicalIndexDefinition& logical : def.logicalIndexes)
            if (logical.realIndex == real) index = "index '" + logical.name + "'";
        throw EngineError(kFieldInIndex, "field '" + column + "' of table '" + def.name +
                                             "' is part of " + index + "; delete the index first");
    }
}

}  // namespace

void dropColumn(JetFile& file, const std::string& table, const std::string& column) {
    file.checkWritable();
    const CatalogEntry entry = userTable(file, table);
    TableDefinition def = file.tableDefinition(entry.tdefPage(), entry.name);
    const auto found = std::find_if(
        def.columns.begin(), def.columns.end(),
        [&](const ColumnDefinition& c) { return sameObjectName(file.codePage(), c.name, column); });
    if (found == def.columns.end())
        throw EngineError(err::ItemNotFound,
                          "table '" + entry.name + "' has no field '" + column + "'");
    const ColumnDefinition dropped = *found;
    refuseRelationshipColumn(file, entry.name, dropped.name);
    refuseIndexColumn(def, dropped.number, dropped.name);
    if (def.columns.size() == 1)
        throw EngineError(kNoFieldsDefined, "field '" + dropped.name +
                                                "' is the only field of table '" + entry.name +
                                                "'; a table needs at least one");

    def.columns.erase(found);
    std::optional<LongValueColumnMaps> longValueMaps;
    for (auto it = def.longValueMaps.begin(); it != def.longValueMaps.end(); ++it)
        if (it->columnNumber == dropped.number) {
            longValueMaps = *it;
            def.longValueMaps.erase(it);
            break;
        }
    file.changeStructure([&] {
        PageSpace& space = file.space();
        writeTableDefinition(
            file.pager(), def, file.codePage(), [&] { return space.allocatePage(); },
            [&](uint32_t page) { space.freePage(page); });
        if (longValueMaps) {
            const DamageSite site{def.name, def.tdefPage};
            std::vector<uint32_t> pointers{longValueMaps->usedMap};
            if (longValueMaps->freeMap) pointers.push_back(longValueMaps->freeMap);
            releaseMaps(file.pager(), file.space(),
                        planMapRelease(file.pager(), file.space(), pointers, site), site);
        }
        for (RowId row : findCatalogRows(file, entry.id, kTablesContainerId))
            setCatalogDateUpdate(file, row, currentDateTime());
    });
}

}  // namespace tabrook

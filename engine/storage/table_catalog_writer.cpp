// Creating, dropping and extending tables: checks first, then pages, definition and catalog rows.
#include "engine/storage/table_catalog_writer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include "engine/storage/catalog_rows.h"
#include "engine/storage/data_page.h"
#include "engine/storage/data_page_writer.h"
#include "engine/storage/map_release.h"
#include "engine/storage/map_row_placer.h"
#include "engine/storage/required_fields.h"
#include "engine/storage/row_encoder.h"
#include "engine/storage/usage_map_row.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

// Counted in characters by utf8Length, so a name of accented letters may take more than 64 bytes
// and still pass.
constexpr size_t kMaxNameCharacters = 64;
// A continuation page starts with its own 8-byte header, so it adds kPageSize - 8 bytes to the
// definition, 2040 on a 2048-byte page.
constexpr size_t kTdefHeader = 8;
const std::vector<uint8_t> kUserOwner = {0x03, 0x01};
const std::vector<uint8_t> kContainerGrantSid = {0x02, 0x04};

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), one per character: "é" is C3
// A9, where C3 counts and A9 does not.
size_t utf8Length(const std::string& text) {
    return std::count_if(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; });
}

// 3047 when a row with every field Null already needs more than a page.
void checkRowFits(const TableDefinition& def, const CodePage& codePage) {
    // Default-made values stand for Null. Running the real encoder over the smallest possible row
    // ties this check to the layout rows will really get. Fixed columns take their full width even
    // when Null: eleven fixed Text fields of 200 bytes need 2200 bytes, over the 2036 of
    // kMaxRowLength, while variable fields cost just their overhead.
    std::vector<Value> nulls(def.columns.size());
    for (size_t i = 0; i < def.columns.size(); ++i)
        if (def.columns[i].type == DataType::Boolean) nulls[i] = Value::boolean(false);
    try {
        encodeRow(def, nulls, codePage);
    } catch (const EngineError& e) {
        // The size error alone is reworded, from one record to the table's design; other errors
        // pass through unchanged.
        if (e.number != kRecordTooLarge) throw;
        throw EngineError(kRecordTooLarge, "the fields of table '" + def.name +
                                               "' need more room per record than a page holds (at most " +
                                               std::to_string(kMaxRowLength) + " bytes)");
    }
}

// The reference points into the file's catalog. dropTable and addColumn copy the entry, so its id
// and name stay usable while they change catalog rows.
const CatalogEntry& existingTable(const JetFile& file, const std::string& name) {
    const CatalogEntry* entry = findTable(file, name);
    if (!entry) throw EngineError(err::ItemNotFound, "there is no table '" + name + "'");
    if (static_cast<uint32_t>(entry->flags) & kCatalogObjectFlagsSystem)
        throw EngineError(kNoPermission, "table '" + entry->name + "' belongs to the engine and cannot be changed");
    return *entry;
}

// The permission rows a new table gets: those of an existing user table, else the grants of the
// Tables container other than its own inheritable one (SID 02 04), not inheritable.
std::vector<AceRow> permissionTemplate(JetFile& file) {
    // The rows are read once and then matched against each catalog entry by object id.
    const auto aces = readAceRows(file);
    for (const CatalogEntry& entry : file.catalog()) {
        if (!entry.isTable() || entry.isSystem()) continue;
        std::vector<AceRow> rows;
        for (const auto& [id, ace] : aces)
            if (ace.objectId == entry.id) rows.push_back(ace);
        // A table without permission rows is passed over, so the first user table in catalog order
        // that has some decides. The rows still carry that table's object id, which createTable
        // replaces.
        if (!rows.empty()) return rows;
    }
    std::vector<AceRow> rows;
    for (const auto& [id, ace] : aces) {
        if (ace.objectId != kTablesContainerId || ace.sid == kContainerGrantSid) continue;
        AceRow row = ace;
        row.inheritable = false;
        rows.push_back(row);
    }
    return rows;
}

// The tdef page and its continuation pages.
std::vector<uint32_t> definitionPages(Pager& pager, const TableDefinition& def) {
    const DamageSite site{def.name, def.tdefPage};
    PageRef page = pager.page(def.tdefPage, site);
    const size_t length = readU32(page->data() + 8);
    std::vector<uint32_t> pages{def.tdefPage};
    // The first page covers kPageSize bytes because the stored length counts its header too. For a
    // length of 5000 the loop runs at 2048 and 4088 and ends at 6128, giving three pages. The
    // length ends the walk, so a link on the last page is not followed.
    for (size_t covered = kPageSize; covered < length; covered += kPageSize - kTdefHeader) {
        const uint32_t next = readU32(page->data() + 4);
        // A zero link means the chain stops before the length is covered, and a page already
        // listed means it loops.
        if (next == 0 || std::count(pages.begin(), pages.end(), next))
            raiseDamage(site, "the table definition's pages do not add up to its length");
        pages.push_back(next);
        page = pager.page(next, site);
    }
    return pages;
}

}  // namespace

void checkTableName(const std::string& name) {
    // The cast to unsigned keeps the bytes of multi-byte characters, 0x80 and up, from testing as
    // control characters where char is signed.
    const bool badCharacter = std::any_of(name.begin(), name.end(), [](char c) {
        return uint8_t(c) < 0x20 || c == '.' || c == '!' || c == '`' || c == '[' || c == ']';
    });
    if (name.empty() || name.front() == ' ' || badCharacter || utf8Length(name) > kMaxNameCharacters)
        throw EngineError(kInvalidObjectName,
                          "'" + name + "' is not a valid table name: it needs 1 to 64 characters, no leading "
                                       "blank, no control characters and none of . ! ` [ ]");
}

// Entries that are not tables are skipped even when the name matches. The pointer refers to the
// catalog's own entry.
const CatalogEntry* findTable(const JetFile& file, const std::string& name) {
    for (const CatalogEntry& entry : file.catalog())
        if (entry.isTable() && sameObjectName(file.codePage(), entry.name, name)) return &entry;
    return nullptr;
}

// Everything up to changeStructure works on the name, the specs and a definition in memory, so a
// refusal there leaves the file as it was. The definition starts with tdef page 0 and empty map
// pointers, both filled in inside the change.
uint32_t createTable(JetFile& file, const std::string& name, const std::vector<ColumnSpec>& columns) {
    file.checkWritable();
    checkTableName(name);
    file.codePage().encode(name);  // 3421 for a character the file cannot hold
    // Wider than findTable: whatever sits in the Tables container blocks the name, not just
    // tables.
    for (const CatalogEntry& entry : file.catalog())
        if (entry.parentId == kTablesContainerId && sameObjectName(file.codePage(), entry.name, name))
            throw EngineError(kTableExists, "a table or query named '" + entry.name + "' already exists");
    if (columns.empty()) throw EngineError(kNoFieldsDefined, "table '" + name + "' has no fields to create it with");
    TableDefinition def = newTableDefinition(0, name, columns, file.header());
    checkRowFits(def, file.codePage());

    uint32_t tdefPage = 0;
    file.changeStructure([&] {
        PageSpace& space = file.space();
        def.tdefPage = tdefPage = space.allocatePage();
        // A new table has no map page yet, so no page is passed; addColumn passes the one holding
        // the owned map.
        MapRowPlacer maps(space, std::nullopt);
        def.ownedMap = maps.add();
        def.freeMap = maps.add();
        for (LongValueColumnMaps& column : def.longValueMaps) {
            column.usedMap = maps.add();
            column.freeMap = maps.add();
        }
        // The definition stores the map pointers, so it can be written only once every map has its
        // place. The callback supplies further pages when it does not fit on one.
        writeNewTableDefinition(file.pager(), def, file.codePage(), [&] { return space.allocatePage(); });

        const DateTime now = currentDateTime();
        // Gathered before the new catalog row goes in, so the template comes from objects that
        // were already there.
        const std::vector<AceRow> permissions = permissionTemplate(file);
        // The tdef page number doubles as the object id. The permission rows below carry the same
        // number, and dropTable later finds them by it.
        insertCatalogRow(file, {static_cast<int32_t>(tdefPage), kTablesContainerId, name, objecttype::Table, now,
                                now, kUserOwner, 0});
        for (AceRow ace : permissions) {
            ace.objectId = static_cast<int32_t>(tdefPage);
            insertAceRow(file, ace);
        }
        std::vector<std::pair<std::string, bool>> required;
        for (const ColumnSpec& column : columns)
            if (column.required) required.emplace_back(column.name, true);
        if (!required.empty()) writeRequiredFields(file, def, required);
    });
    return tdefPage;
}

void dropTable(JetFile& file, const std::string& name) {
    file.checkWritable();
    const CatalogEntry entry = existingTable(file, name);
    const TableDefinition def = file.tableDefinition(entry.tdefPage(), entry.name);
    const auto relationships = relationshipsOf(file, entry.name);
    // A second sign of a relationship, taken from the table's own definition. It refuses the drop
    // even when relationshipsOf finds nothing.
    const bool relationshipIndex =
        std::any_of(def.logicalIndexes.begin(), def.logicalIndexes.end(),
                    [](const LogicalIndexDefinition& index) { return index.kind == 2 || index.relationshipSide != 0; });
    if (!relationships.empty())
        throw EngineError(kInRelationship, "table '" + entry.name + "' is part of relationship '" +
                                               relationships.front() + "'; delete its relationships first");
    if (relationshipIndex)
        throw EngineError(kInRelationship, "table '" + entry.name +
                                               "' has relationship indexes; delete its relationships first");

    file.changeStructure([&] {
        Pager& pager = file.pager();
        PageSpace& space = file.space();
        const DamageSite site{def.name, def.tdefPage};

        std::vector<uint32_t> maps{def.ownedMap, def.freeMap};
        for (const RealIndexDefinition& index : def.realIndexes) maps.push_back(index.mapPointer);
        for (const LongValueColumnMaps& column : def.longValueMaps) {
            maps.push_back(column.usedMap);
            // A zero pointer means the column has no such map, so there is nothing to release.
            if (column.freeMap) maps.push_back(column.freeMap);
        }
        // This step plans the release; the pages are given up in releaseMaps, after the catalog
        // and permission rows are gone. The definition's own pages join the same set.
        MapRelease release = planMapRelease(pager, space, maps, site);
        for (uint32_t page : definitionPages(pager, def)) release.pages.insert(page);

        deleteEngineRows(file, kCatalogTdefPage, "MSysObjects", findCatalogRows(file, entry.id, kTablesContainerId));
        std::vector<RowId> aces;
        for (const auto& [id, ace] : readAceRows(file))
            if (ace.objectId == entry.id) aces.push_back(id);
        deleteEngineRows(file, engineTablePage(file, "MSysACEs"), "MSysACEs", aces);

        releaseMaps(pager, space, release, site);
    });
}

void addColumn(JetFile& file, const std::string& name, const ColumnSpec& spec) {
    file.checkWritable();
    const CatalogEntry entry = existingTable(file, name);
    TableDefinition def = file.tableDefinition(entry.tdefPage(), entry.name);
    // def is a copy, so a column refused here or by the checks below leaves the stored definition
    // alone. The new column ends up last, which the back() calls below rely on.
    appendColumn(def, newColumnDefinition(def, spec, file.header()));
    checkRowFits(def, file.codePage());
    // Existing rows are not rewritten and read the new field as Null, so a required field is
    // accepted only while the table is empty.
    if (spec.required && def.rowCount > 0)
        throw EngineError(kFieldRequired, "the new field \"" + spec.name + "\" of table '" + entry.name +
                                              "' cannot be required: the table's rows would hold Null there");

    file.changeStructure([&] {
        PageSpace& space = file.space();
        // appendColumn has just added a long-value entry with zero pointers at the end of
        // longValueMaps. They must be filled before the definition is written.
        if (def.columns.back().isLongValue()) {
            MapRowPlacer maps(space, RowId::fromPointer(def.ownedMap).page);
            def.longValueMaps.back().usedMap = maps.add();
            def.longValueMaps.back().freeMap = maps.add();
        }
        // The longer definition may outgrow its pages; the callbacks let the writer take more
        // pages or give back surplus ones.
        writeTableDefinition(file.pager(), def, file.codePage(), [&] { return space.allocatePage(); },
                             [&](uint32_t page) { space.freePage(page); });
        for (RowId row : findCatalogRows(file, entry.id, kTablesContainerId))
            setCatalogDateUpdate(file, row, currentDateTime());
        // Also clears a Required left in the blob by an earlier field of the same name.
        writeRequiredFields(file, def, {{spec.name, spec.required}});
    });
}

}  // namespace tabrook

// The engine tables of a new file, built from their column lists; the flags, numbering and map
// placement follow the files the original engine writes.
#include "engine/maint/system_tables.h"

#include <algorithm>

#include "engine/storage/table_definition_writer.h"

namespace tabrook {
namespace {

using namespace freshlayout;

// Builds the definitions of the four engine tables of a new file, together with the usage-map rows
// those definitions point at. freshSystemTables runs one builder per table; each starts from
// engineTable, then fills in map pointers, real indexes and the logical indexes that name them.
// MSysObjects has map pages to itself, while the other three draw rows of page 12 from one slot
// counter passed by reference. The order of the builder calls and of the slot++ steps therefore
// fixes where each map lies.
constexpr uint8_t kEngineTableType = 0x53;  // 'S'
constexpr uint8_t kEngineColumnFlag = 0x10;
constexpr uint8_t kOwnerColumnFlag = 0x20;  // MSysObjects.Owner and MSysACEs.SID

// Gives a page and row slot in the same pointer form for definitions and for FreshMapRow, so that
// freshSystemTables can match an index to its map row by plain equality.
uint32_t at(uint32_t page, uint8_t row) { return RowId{page, row}.pointer(); }

ColumnSpec text(const char* name) { return {name, DataType::Text, 255, 0}; }
ColumnSpec binary(const char* name) { return {name, DataType::Binary, 255, 0}; }
ColumnSpec of(const char* name, DataType type) { return {name, type, 0, 0}; }

// Starts from the general definition and adds the engine marks. Flags are or-ed in, so those set
// by newTableDefinition stay; Owner and SID gain 0x10 and 0x20, together 0x30.
TableDefinition engineTable(uint32_t tdefPage, const char* name, const std::vector<ColumnSpec>& columns,
                            const FileHeader& header) {
    TableDefinition def = newTableDefinition(tdefPage, name, columns, header);
    def.tableType = kEngineTableType;
    for (ColumnDefinition& column : def.columns) {
        column.flags |= kEngineColumnFlag;
        // The match is by exact column name in whichever table is being built, so another column
        // given one of these names would get the flag too.
        if (column.name == "Owner" || column.name == "SID") column.flags |= kOwnerColumnFlag;
        column.secondNumber = 0;
    }
    return def;
}

// `columns` holds column numbers counted from 0, in key order. The padding has one zero for each
// of the ten key places left free: a two-column key leaves 8. More than ten columns would make the
// unsigned subtraction wrap.
RealIndexDefinition realIndex(std::vector<uint16_t> columns, uint8_t flags, uint32_t map, uint32_t root) {
    RealIndexDefinition index;
    for (uint16_t column : columns) index.columns.push_back({column, true});
    index.unusedOrderBytes.assign(10 - columns.size(), 0);
    index.flags = flags;
    index.mapPointer = map;
    index.rootPage = root;
    return index;
}

// `real` is a position in def.realIndexes, so reordering that list means changing these numbers as
// well.
LogicalIndexDefinition logicalIndex(const char* name, uint32_t number, uint32_t real, uint8_t kind) {
    LogicalIndexDefinition index;
    index.name = name;
    index.number = number;
    index.realIndex = real;
    index.kind = kind;
    return index;
}

// Looks the entry up by column number, so the order of longValueMaps does not matter. A column
// without an entry changes nothing.
void setLongValueMaps(TableDefinition& def, uint16_t column, uint32_t used, uint32_t free) {
    for (LongValueColumnMaps& maps : def.longValueMaps)
        if (maps.columnNumber == column) {
            maps.usedMap = used;
            maps.freeMap = free;
        }
}

// Adds its own map rows to `rows`, unlike the builders below, because it alone knows which slots
// of its pages it handed out.
TableDefinition objects(const FileHeader& header, std::vector<FreshMapRow>& rows) {
    TableDefinition def = engineTable(kObjectsTdef, "MSysObjects",
                                      {of("Id", DataType::Long), of("ParentId", DataType::Long), text("Name"),
                                       of("Type", DataType::Integer), of("DateCreate", DataType::Date),
                                       of("DateUpdate", DataType::Date), binary("Owner"), of("Flags", DataType::Long),
                                       of("Database", DataType::Memo), of("Connect", DataType::Memo),
                                       text("ForeignName"), binary("RmtInfoShort"), of("RmtInfoLong", DataType::LongBinary),
                                       of("Lv", DataType::LongBinary), of("LvProp", DataType::LongBinary),
                                       of("LvModule", DataType::LongBinary), of("LvExtra", DataType::LongBinary)},
                                      header);
    // Page 6 holds 15 map rows: the table's two, then two per long-value column in column order;
    // the last one spills onto page 7.
    uint8_t slot = 0;
    def.ownedMap = at(kObjectsMaps, slot++);
    def.freeMap = at(kObjectsMaps, slot++);
    for (const ColumnDefinition& column : def.columns) {
        if (!column.isLongValue()) continue;
        const uint32_t used = at(kObjectsMaps, slot++);
        // Seven long-value columns need 14 rows after the table's two. Database takes slots 2 and
        // 3; LvExtra takes 14 as its used map, which moves slot to 15, so its free map goes to
        // page 7. There is one overflow row, so an eighth such column would need a new layout.
        const uint32_t free = slot < 15 ? at(kObjectsMaps, slot++) : at(kObjectsOverflowMaps, 0);
        setLongValueMaps(def, column.number, used, free);
    }
    for (uint8_t i = 0; i < 15; ++i) rows.push_back({at(kObjectsMaps, i), {}});
    rows.push_back({at(kObjectsOverflowMaps, 0), {}});
    // The engine lists this table's long-value columns by name.
    std::sort(def.longValueMaps.begin(), def.longValueMaps.end(), [&](const auto& a, const auto& b) {
        // The entries carry their map pointers along, so sorting after the slots are handed out
        // leaves the maps in column order on the page.
        return def.columnByNumber(a.columnNumber)->name < def.columnByNumber(b.columnNumber)->name;
    });

    // Columns 1 and 2 are ParentId and Name, column 0 is Id.
    def.realIndexes = {realIndex({1, 2}, indexflag::Unique, at(kObjectsIndex0Map, 0), kObjectsIndex0Root),
                       realIndex({0}, indexflag::Unique, at(kObjectsIndex1Map, 0), kObjectsIndex1Root)};
    // An index map starts out marking its root page, here page 9, while the maps above start
    // empty.
    rows.push_back({at(kObjectsIndex0Map, 0), {kObjectsIndex0Root}});
    rows.push_back({at(kObjectsIndex1Map, 0), {kObjectsIndex1Root}});
    // The names stand in alphabetical order, not in that of the real indexes: Id comes first but
    // refers to real index 1.
    def.logicalIndexes = {logicalIndex("Id", 1, 1, 1), logicalIndex("ParentIdName", 0, 0, 0)};
    return def;
}

// Called first with the shared counter at 0, it takes slots 0 to 2 of page 12.
TableDefinition aces(const FileHeader& header, uint8_t& slot) {
    TableDefinition def = engineTable(kAcesTdef, "MSysACEs",
                                      {of("ObjectId", DataType::Long), binary("SID"), of("ACM", DataType::Long),
                                       of("FInheritable", DataType::Boolean)},
                                      header);
    def.ownedMap = at(kSharedMaps, slot++);
    def.freeMap = at(kSharedMaps, slot++);
    def.realIndexes = {realIndex({0}, indexflag::Required, at(kSharedMaps, slot++), kAcesRoot)};
    def.logicalIndexes = {logicalIndex("ObjectId", 0, 0, 0)};
    return def;
}

// Takes slots 3 to 7 when called after aces.
TableDefinition queries(const FileHeader& header, uint8_t& slot) {
    TableDefinition def = engineTable(kQueriesTdef, "MSysQueries",
                                      {of("ObjectId", DataType::Long), of("Attribute", DataType::Byte), binary("Order"),
                                       text("Name1"), text("Name2"), of("Expression", DataType::Memo),
                                       of("Flag", DataType::Integer)},
                                      header);
    def.ownedMap = at(kSharedMaps, slot++);
    def.freeMap = at(kSharedMaps, slot++);
    // front() is enough because Expression is the only long-value column of this table.
    def.longValueMaps.front().usedMap = at(kSharedMaps, slot++);
    def.longValueMaps.front().freeMap = at(kSharedMaps, slot++);
    def.realIndexes = {realIndex({0, 1, 2}, indexflag::Unique, at(kSharedMaps, slot++), kQueriesRoot)};
    def.logicalIndexes = {logicalIndex("ObjectIdAttribute", 0, 0, 1)};
    return def;
}

TableDefinition relationships(const FileHeader& header, uint8_t& slot) {
    TableDefinition def = engineTable(kRelationshipsTdef, "MSysRelationships",
                                      {text("szRelationship"), of("grbit", DataType::Long), of("ccolumn", DataType::Long),
                                       of("icolumn", DataType::Long), text("szObject"), text("szColumn"),
                                       text("szReferencedObject"), text("szReferencedColumn")},
                                      header);
    def.ownedMap = at(kSharedMaps, slot++);
    def.freeMap = at(kSharedMaps, slot++);
    const uint16_t keyColumns[] = {0, 4, 6};  // szRelationship, szObject, szReferencedObject
    // One counter ties key column, map slot and root together: i = 1 gives column 4 (szObject),
    // slot 11 and root page 16. The logical indexes below rely on these positions.
    for (uint32_t i = 0; i < 3; ++i)
        def.realIndexes.push_back(
            realIndex({keyColumns[i]}, indexflag::IgnoreNulls, at(kSharedMaps, slot++), kRelationshipsRoot + i));
    def.logicalIndexes = {logicalIndex("szObject", 1, 1, 0), logicalIndex("szReferencedObject", 2, 2, 0),
                          logicalIndex("szRelationship", 0, 0, 0)};
    return def;
}

}  // namespace

FreshSystemTables freshSystemTables(const FileHeader& header) {
    FreshSystemTables fresh;
    uint8_t shared = 0;
    // Goes first so that the rows of pages 6, 7, 8 and 10 precede those of page 12 in mapRows.
    fresh.tables.push_back(objects(header, fresh.mapRows));
    fresh.tables.push_back(aces(header, shared));
    fresh.tables.push_back(queries(header, shared));
    fresh.tables.push_back(relationships(header, shared));
    // By now `shared` is 13, the number of slots the three builders took. The rows must exist
    // before the roots are marked below; that loop starts at table 1 because objects() has marked
    // its own.
    for (uint8_t i = 0; i < shared; ++i) fresh.mapRows.push_back({at(kSharedMaps, i), {}});
    // The shared page's index maps mark their roots.
    for (size_t t = 1; t < fresh.tables.size(); ++t)
        for (const RealIndexDefinition& index : fresh.tables[t].realIndexes)
            for (FreshMapRow& row : fresh.mapRows)
                if (row.pointer == index.mapPointer) row.pages = {index.rootPage};
    return fresh;
}

}  // namespace tabrook

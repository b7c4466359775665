// Relationship creation and deletion: checks, then the engine-table rows, then the definitions.
#include "engine/storage/relationship_writer.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "engine/storage/catalog_rows.h"
#include "engine/storage/index_key.h"
#include "engine/storage/index_tree.h"
#include "engine/storage/index_writer.h"
#include "engine/storage/relationship_rules.h"
#include "engine/storage/row_decoder.h"
#include "engine/storage/table_catalog_writer.h"
#include "engine/storage/table_definition_writer.h"
#include "engine/storage/table_scan.h"
#include "engine/value/engine_error.h"
#include "engine/value/text_form.h"

namespace tabrook {
namespace {

// Creates and drops relationships by checking first, against the definitions and rows as they
// stand, and then writing inside a changeStructure callback. An enforced relationship is a pair of
// logical indexes, one on each table, each holding the other's number; both sides are edited in
// DefinitionEdits and written together. Creation does the indexes first and the MSysRelationships,
// catalog and permission rows after them. Dropping runs the other way: the rows go first, then the
// links between the indexes, then the foreign index itself unless another logical index uses the
// same real index.
const char* const kRelationshipsTable = "MSysRelationships";
const char* const kCatalogTable = "MSysObjects";
const char* const kAcesTable = "MSysACEs";
// Written as the owner of the new catalog row, and put in place of kContainerGrantSid when
// permissionsFor copies the container's grants.
const std::vector<uint8_t> kUserOwner = {0x03, 0x01};
const std::vector<uint8_t> kContainerGrantSid = {0x02, 0x04};

// Serves for ordering index names and for testing the generated .rC names; table, field and
// relationship names are compared with sameObjectName and the code page instead. The cast to
// unsigned char is needed because tolower is undefined for negative values other than EOF.
std::string lowered(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Callers copy the entry into a local, so that what they use later does not hang on the catalog's
// own list while the structure changes.
const CatalogEntry& tableNamed(const JetFile& file, const std::string& name) {
    const CatalogEntry* entry = findTable(file, name);
    if (!entry) throw EngineError(kTableNotFound, "there is no table '" + name + "'");
    return *entry;
}

// The result is a position in def.columns, not a column number. Index definitions refer to columns
// by number, so primaryKeyOver and plainIndexOver translate through def.columns[i].number before
// comparing.
size_t columnOf(const TableDefinition& def, const std::string& name, const CodePage& codePage) {
    for (size_t i = 0; i < def.columns.size(); ++i)
        if (sameObjectName(codePage, def.columns[i].name, name)) return i;
    throw EngineError(err::ItemNotFound, "table '" + def.name + "' has no field '" + name + "'");
}

// The primary key's real index when its columns are exactly `columns`.
std::optional<size_t> primaryKeyOver(const TableDefinition& def, const std::vector<size_t>& columns) {
    // Comparing sets makes the order of the fields irrelevant: a relationship listing (B, A)
    // matches a primary key over (A, B). checkExistingRows copes with that because it places
    // values by column, not by field order.
    std::set<uint16_t> wanted;
    for (size_t c : columns) wanted.insert(def.columns[c].number);
    for (const LogicalIndexDefinition& logical : def.logicalIndexes) {
        if (logical.kind != 1) continue;
        const RealIndexDefinition& real = def.realIndexes.at(logical.realIndex);
        std::set<uint16_t> have;
        for (const IndexColumn& column : real.columns) have.insert(column.columnNumber);
        // The size test catches a field listed twice: for fields (A, A) and a key over A both sets
        // are {A}, but the sizes are 2 and 1, so the key is refused.
        if (have == wanted && real.columns.size() == columns.size()) return logical.realIndex;
    }
    return std::nullopt;
}

// 3201 for the first row of the foreign table whose key (no Null in it) has no referenced row.
void checkExistingRows(JetFile& file, const TableDefinition& referenced, size_t realIndex,
                       const std::vector<size_t>& referencedColumns, const TableDefinition& foreign,
                       const std::vector<size_t>& foreignColumns, const std::string& name) {
    const RealIndexDefinition& index = referenced.realIndexes[realIndex];
    RowDecoder decoder(foreign, file.codePage(), file.pager());
    for (RowId id : listTableRows(file.pager(), foreign)) {
        PageRef holder;
        uint32_t page = 0;
        decoder.load(fetchTableRow(file.pager(), foreign, id, holder, page), page);
        // A row in the shape of the referenced table, so that the key comes out as the referenced
        // row's own entry would. If the foreign field at position 3 refers to the referenced field
        // at position 0, value 3 goes to row[0]; positions outside the relationship keep a default
        // Value.
        std::vector<Value> row(referenced.columns.size());
        bool hasNull = false;
        std::string shown;
        for (size_t i = 0; i < foreignColumns.size(); ++i) {
            row[referencedColumns[i]] = decoder.value(foreignColumns[i]);
            hasNull = hasNull || row[referencedColumns[i]].isNull();
            shown += (i ? ", " : "") + textOf(row[referencedColumns[i]]);
        }
        // One Null among several fields is enough to exempt the row, even when the other fields
        // match nothing.
        if (hasNull) continue;
        const IndexKey key = encodeIndexKey(referenced, index, row, file.codePage());
        const auto entry = seekIndex(file.pager(), index.rootPage, key, {referenced.name, referenced.tdefPage});
        // An entry counts only when its key bytes equal the wanted key in full; no entry, or one
        // with another key, means the referenced row is missing.
        const bool found = entry && std::ranges::equal(entry->key(), key);
        if (!found)
            throw EngineError(kRelatedRecordRequired,
                              "relationship '" + name + "' cannot be created: a record of '" + foreign.name +
                                  "' holds " + shown + ", which '" + referenced.name + "' does not have");
    }
}

// One above the highest id in use from 0x80000000 up to but not including 0x8F000000. Ids are
// compared unsigned because in int32_t this range is negative. With 0x80000000 and 0x80000005 in
// use the result is 0x80000006, so gaps are not filled; with none in use it is 0x80000000. Ids
// outside the range have no influence.
int32_t nextObjectId(const JetFile& file) {
    uint32_t next = 0x80000000u;
    for (const CatalogEntry& entry : file.catalog()) {
        const uint32_t id = static_cast<uint32_t>(entry.id);
        if (id >= 0x80000000u && id < 0x8F000000u) next = std::max(next, id + 1);
    }
    return static_cast<int32_t>(next);
}

// The permission rows of a new relationship: those of an existing one, else the inheritable
// grants of the Relationships container with its creator SID (02 04) given to the owner.
std::vector<AceRow> permissionsFor(JetFile& file) {
    // The rows come back with the objectId of the object they were copied from, and
    // createRelationship must set the new id before inserting them. When neither source has rows
    // the result is empty and the relationship gets no permission rows.
    const auto aces = readAceRows(file);
    for (const CatalogEntry& entry : file.catalog()) {
        if (entry.type != objecttype::Relationship || entry.parentId != kRelationshipsContainerId) continue;
        std::vector<AceRow> rows;
        for (const auto& [id, ace] : aces)
            if (ace.objectId == entry.id) rows.push_back(ace);
        // An existing relationship without permission rows is no model, so the search goes on to
        // the next one before falling back to the container.
        if (!rows.empty()) return rows;
    }
    std::vector<AceRow> rows;
    for (const auto& [id, ace] : aces) {
        if (ace.objectId != kRelationshipsContainerId || !ace.inheritable) continue;
        AceRow row = ace;
        if (row.sid == kContainerGrantSid) row.sid = kUserOwner;
        // The copy applies to the relationship itself, so it no longer carries the mark that made
        // it a grant to pass on.
        row.inheritable = false;
        rows.push_back(row);
    }
    return rows;
}

// Definitions being edited, by tdef page, written together.
class DefinitionEdits {
public:
    explicit DefinitionEdits(JetFile& file) : file_(file) {}
    // The first use of a page loads a copy of its definition and later uses return that same copy,
    // so edits to both sides add up even when a table is related to itself. Callers may hold one
    // reference while asking for another page, since inserting into a std::map leaves references
    // to its elements valid.
    TableDefinition& operator[](uint32_t tdefPage) {
        auto it = defs_.find(tdefPage);
        if (it != defs_.end()) return it->second;
        for (const CatalogEntry& entry : file_.catalog())
            if (entry.isTable() && entry.tdefPage() == tdefPage)
                return defs_.emplace(tdefPage, file_.tableDefinition(tdefPage, entry.name)).first->second;
        raiseDamage({"", tdefPage}, "a relationship index names a table that is not in the catalog");
    }
    // Edits reach the file only here, so an exception before this call leaves the edited
    // definitions unwritten. Pages that a definition gains or gives up go through the file's
    // PageSpace.
    void write() {
        PageSpace& space = file_.space();
        for (const auto& [page, def] : defs_)
            writeTableDefinition(file_.pager(), def, file_.codePage(), [&] { return space.allocatePage(); },
                                 [&](uint32_t freed) { space.freePage(freed); });
    }

private:
    JetFile& file_;
    std::map<uint32_t, TableDefinition> defs_;
};

// Searches by number because the position in the list says nothing about it: createRelationship
// inserts by name but numbers by count. The pointer goes into the vector and is invalid after an
// insert or erase there.
LogicalIndexDefinition* logicalNumbered(TableDefinition& def, int32_t number) {
    for (LogicalIndexDefinition& logical : def.logicalIndexes)
        if (static_cast<int32_t>(logical.number) == number) return &logical;
    return nullptr;
}

// The foreign table's real index over exactly the foreign-key columns, ascending, with no
// flags: a new relationship shares it rather than building another with the same entries.
std::optional<uint32_t> plainIndexOver(const TableDefinition& def, const std::vector<size_t>& columns) {
    for (uint32_t r = 0; r < def.realIndexes.size(); ++r) {
        const RealIndexDefinition& real = def.realIndexes[r];
        // Column order counts here, unlike in primaryKeyOver: an index over (A, B) is not shared
        // by a foreign key over (B, A), which then gets an index of its own.
        if (real.flags != 0 || real.columns.size() != columns.size()) continue;
        bool same = true;
        for (size_t i = 0; i < columns.size(); ++i)
            same = same && real.columns[i].ascending && real.columns[i].columnNumber == def.columns[columns[i]].number;
        if (same) return r;
    }
    return std::nullopt;
}

// Removes logical index `number` of the table on `tdefPage`, lowers the numbers above it and
// the other tables' references to them.
void removeLogical(DefinitionEdits& defs, uint32_t tdefPage, uint32_t number) {
    TableDefinition& def = defs[tdefPage];
    // The numbers of a table must stay without gaps, because createRelationship takes the size of
    // the list as the next free number. After number 2 of 0 to 4 is erased, 3 becomes 2 and 4
    // becomes 3, and the next new index can be 4.
    std::erase_if(def.logicalIndexes, [&](const auto& l) { return l.number == number; });
    std::vector<std::pair<uint32_t, uint32_t>> moved;  // other table, old number here
    for (LogicalIndexDefinition& logical : def.logicalIndexes)
        if (logical.number > number) {
            if (logical.otherTable != 0) moved.push_back({logical.otherTable, logical.number});
            --logical.number;
        }
    for (const auto& [otherTable, before] : moved)
        for (LogicalIndexDefinition& partner : defs[otherTable].logicalIndexes)
            if (partner.otherTable == tdefPage && partner.otherIndex == int32_t(before))
                partner.otherIndex = int32_t(before - 1);
}

void touchTable(JetFile& file, const CatalogEntry& entry, DateTime when) {
    for (RowId row : findCatalogRows(file, entry.id, kTablesContainerId)) setCatalogDateUpdate(file, row, when);
}

}  // namespace

void createRelationship(JetFile& file, const Relationship& spec) {
    file.checkWritable();
    checkTableName(spec.name);
    for (const Relationship& existing : readRelationships(file))
        if (sameObjectName(file.codePage(), existing.name, spec.name))
            throw EngineError(kObjectExists, "a relationship named '" + existing.name + "' exists already");
    const CatalogEntry referencedEntry = tableNamed(file, spec.table);
    const CatalogEntry foreignEntry = tableNamed(file, spec.foreignTable);
    if (spec.fields.empty())
        throw EngineError(kRelationWithoutFields, "relationship '" + spec.name + "' has no fields");
    // Copies, not references: the callback still uses them for names and column positions after
    // the definitions in the file have changed. The positions in referencedColumns and
    // foreignColumns are valid for these copies.
    const TableDefinition referenced = file.tableDefinition(referencedEntry.tdefPage(), referencedEntry.name);
    const TableDefinition foreign = file.tableDefinition(foreignEntry.tdefPage(), foreignEntry.name);
    std::vector<size_t> referencedColumns, foreignColumns;
    // Used only if no existing index of the foreign table can be shared; it gives the new index
    // the relationship's name, by which the index is found again after it is built.
    IndexSpec index{spec.name, {}};
    for (const RelationshipField& field : spec.fields) {
        referencedColumns.push_back(columnOf(referenced, field.column, file.codePage()));
        foreignColumns.push_back(columnOf(foreign, field.foreignColumn, file.codePage()));
        const ColumnDefinition& a = referenced.columns[referencedColumns.back()];
        const ColumnDefinition& b = foreign.columns[foreignColumns.back()];
        // Foreign values are encoded with the referenced table's index, which calls for the same
        // type on both sides. Only the type is compared; other differences between the columns are
        // let through.
        if (a.type != b.type)
            throw EngineError(kRelationFieldsDiffer, "relationship '" + spec.name + "': fields '" + a.name + "' and '" +
                                                         b.name + "' are of different types");
        index.columns.push_back({b.name, false});
    }
    // Without enforcement the primary key, the index name and the existing rows are not checked
    // and no index is touched: the relationship then consists only of its system table rows.
    const bool enforced = (spec.attributes & relationattr::DontEnforce) == 0;
    std::optional<size_t> primary;
    if (enforced) {
        primary = primaryKeyOver(referenced, referencedColumns);
        if (!primary)
            throw EngineError(kNoUniqueIndex, "relationship '" + spec.name + "': the fields of '" + referenced.name +
                                                  "' are not its primary key");
        // With an index to share none is created, so the spec is not checked. The name loop below
        // runs in both cases, because sharing still adds a logical index named after the
        // relationship.
        if (!plainIndexOver(foreign, foreignColumns)) checkIndexSpec(foreign, index, file.codePage());
        for (const LogicalIndexDefinition& logical : foreign.logicalIndexes)
            if (sameObjectName(file.codePage(), logical.name, spec.name))
                throw EngineError(kIndexExists, "table '" + foreign.name + "' already has an index named '" +
                                                    logical.name + "'");
        checkExistingRows(file, referenced, *primary, referencedColumns, foreign, foreignColumns, spec.name);
    }
    const std::vector<AceRow> permissions = permissionsFor(file);

    // The index first: its own refusals (a key too long) come before any other write.
    file.changeStructure([&] {
        if (enforced) {
            const std::optional<uint32_t> sharedReal = plainIndexOver(foreign, foreignColumns);
            if (!sharedReal) createIndex(file, foreign.name, index);
            // Constructed after createIndex, so that the definition it loads for the foreign table
            // already holds the new index. Loaded earlier, the copy would lack that index and
            // writing it would undo the addition.
            DefinitionEdits defs(file);
            if (sharedReal) {
                TableDefinition& def = defs[foreign.tdefPage];
                LogicalIndexDefinition logical;
                // The next free number, given that the existing ones run from 0 without gaps.
                logical.number = static_cast<uint32_t>(def.logicalIndexes.size());
                logical.realIndex = *sharedReal;
                logical.name = spec.name;
                // Keeps the list in name order, ignoring case. With Customer (number 0) and
                // PrimaryKey (number 1), a new Orders goes in at position 1 but gets number 2.
                const auto at = std::find_if(def.logicalIndexes.begin(), def.logicalIndexes.end(),
                                             [&](const auto& l) { return lowered(l.name) > lowered(spec.name); });
                def.logicalIndexes.insert(at, logical);
            }
            TableDefinition& referencedDef = defs[referenced.tdefPage];
            LogicalIndexDefinition shared;
            // Taken after the foreign side's index is in its list. For a table related to itself
            // both sides come from one list: if it began with one index, the foreign side has
            // number 1 and this side 2, where counting earlier would have given both the same.
            shared.number = static_cast<uint32_t>(referencedDef.logicalIndexes.size());
            shared.realIndex = static_cast<uint32_t>(*primary);
            shared.relationshipSide = 1;
            shared.otherTable = foreign.tdefPage;
            shared.cascadeUpdates = (spec.attributes & relationattr::UpdateCascade) ? 1 : 0;
            shared.cascadeDeletes = (spec.attributes & relationattr::DeleteCascade) ? 1 : 0;
            shared.kind = 2;
            shared.name = ".rC";
            // The condition tests the current name and the body sets the next, so the names tried
            // are .rC, .rC1, .rC2 and so on until one is free in the referenced table.
            for (int n = 1; std::any_of(referencedDef.logicalIndexes.begin(), referencedDef.logicalIndexes.end(),
                                        [&](const auto& l) { return lowered(l.name) == lowered(shared.name); });
                 ++n)
                shared.name = ".rC" + std::to_string(n);
            TableDefinition& foreignDef = defs[foreign.tdefPage];
            // Finds the index by name whichever way it came about: added above over a shared real
            // index, or built by createIndex.
            auto own = std::find_if(foreignDef.logicalIndexes.begin(), foreignDef.logicalIndexes.end(),
                                    [&](const auto& l) { return sameObjectName(file.codePage(), l.name, spec.name); });
            if (own == foreignDef.logicalIndexes.end())
                raiseDamage({foreign.name, foreign.tdefPage}, "the new relationship index is not in the definition");
            // Side 2 is the foreign key and side 1 the referenced table; kind 2 marks both as
            // relationship indexes. readRelationships selects by these two values.
            own->relationshipSide = 2;
            own->kind = 2;
            own->otherTable = referenced.tdefPage;
            // Each side stores the number of the other, and both links must agree: the referenced
            // side has a generated name, so reading finds it only through its otherTable and
            // otherIndex.
            own->otherIndex = static_cast<int32_t>(shared.number);
            own->cascadeUpdates = shared.cascadeUpdates;
            own->cascadeDeletes = shared.cascadeDeletes;
            shared.otherIndex = static_cast<int32_t>(own->number);
            const auto at = std::find_if(referencedDef.logicalIndexes.begin(), referencedDef.logicalIndexes.end(),
                                         [&](const auto& l) { return lowered(l.name) > lowered(shared.name); });
            referencedDef.logicalIndexes.insert(at, shared);  // after `own` is done: both may be one table
            defs.write();
            file.structureChanged();
        }
        const TableDefinition& rows = file.tableDefinition(engineTablePage(file, kRelationshipsTable), kRelationshipsTable);
        TableStore& store = file.catalogStore(rows.tdefPage, kRelationshipsTable);
        const int32_t count = static_cast<int32_t>(spec.fields.size());
        // One row for each field pair, each repeating the total in ccolumn and giving its place
        // from 0 in icolumn: two fields give (2, 0) and (2, 1). readRelationships restores the
        // field order from icolumn.
        for (int32_t i = 0; i < count; ++i) {
            store.insert(rowByColumnName(rows, {
                                                   {"szRelationship", Value::text(spec.name)},
                                                   {"grbit", Value::longInt(spec.attributes)},
                                                   {"ccolumn", Value::longInt(count)},
                                                   {"icolumn", Value::longInt(i)},
                                                   {"szObject", Value::text(foreign.name)},
                                                   {"szColumn", Value::text(foreign.columns[foreignColumns[i]].name)},
                                                   {"szReferencedObject", Value::text(referenced.name)},
                                                   {"szReferencedColumn",
                                                    Value::text(referenced.columns[referencedColumns[i]].name)},
                                               }));
        }
        const DateTime now = currentDateTime();
        // Chosen before the catalog row is inserted and used for that row and for each permission
        // row, which is how dropRelationship finds them all again.
        const int32_t id = nextObjectId(file);
        insertCatalogRow(file, {id, kRelationshipsContainerId, spec.name, objecttype::Relationship, now, now, kUserOwner, 0});
        for (AceRow ace : permissions) {
            ace.objectId = id;
            insertAceRow(file, ace);
        }
        touchTable(file, referencedEntry, now);
        // A table related to itself has one catalog entry, which was updated just above.
        if (foreignEntry.id != referencedEntry.id) touchTable(file, foreignEntry, now);
    });
}

void dropRelationship(JetFile& file, const std::string& name) {
    file.checkWritable();
    std::optional<Relationship> found;
    for (Relationship& r : readRelationships(file))
        if (sameObjectName(file.codePage(), r.name, name)) found = std::move(r);
    if (!found) throw EngineError(err::ItemNotFound, "there is no relationship '" + name + "'");
    const Relationship r = *found;

    const uint32_t rowsPage = engineTablePage(file, kRelationshipsTable);
    const TableDefinition& rowsDef = file.tableDefinition(rowsPage, kRelationshipsTable);
    // The column is certain to be found: readRelationships raises damage when it is absent, and a
    // relationship was found, so that check has passed.
    size_t nameAt = 0;
    while (nameAt < rowsDef.columns.size() && rowsDef.columns[nameAt].name != "szRelationship") ++nameAt;
    std::vector<RowId> rows;
    RowDecoder decoder(rowsDef, file.codePage(), file.pager());
    for (RowId id : listTableRows(file.pager(), rowsDef)) {
        PageRef holder;
        uint32_t page = 0;
        decoder.load(fetchTableRow(file.pager(), rowsDef, id, holder, page), page);
        const Value value = decoder.value(nameAt);
        // Compared exactly with the stored name, as readRelationships groups its rows, and not
        // with the caller's spelling, which need only match under sameObjectName.
        if (value.kind() == Value::Kind::Text && value.asText() == r.name) rows.push_back(id);
    }
    std::vector<RowId> catalogRows, aceRows;
    // A catalogId of 0 stands for no catalog row; then there is no id by which to look for catalog
    // or permission rows, and both lists stay empty.
    if (r.catalogId != 0) {
        catalogRows = findCatalogRows(file, r.catalogId, kRelationshipsContainerId);
        for (const auto& [id, ace] : readAceRows(file))
            if (ace.objectId == r.catalogId) aceRows.push_back(id);
    }

    file.changeStructure([&] {
        deleteEngineRows(file, rowsPage, kRelationshipsTable, rows);
        deleteEngineRows(file, kCatalogTdefPage, kCatalogTable, catalogRows);
        deleteEngineRows(file, engineTablePage(file, kAcesTable), kAcesTable, aceRows);
        // No index on the foreign side, as for a relationship that is not enforced: removing the
        // system rows was all there was to do.
        if (r.foreignIndex < 0) return;
        const CatalogEntry referencedEntry = tableNamed(file, r.table);
        const CatalogEntry foreignEntry = tableNamed(file, r.foreignTable);
        std::string ownName;
        bool sharedReal = false;
        {
            // The inner block ends the life of these copies before dropIndex changes the foreign
            // table, so an outdated definition cannot be written over its result.
            DefinitionEdits defs(file);
            TableDefinition& foreignDef = defs[foreignEntry.tdefPage()];
            LogicalIndexDefinition* own = logicalNumbered(foreignDef, r.foreignIndex);
            if (!own) raiseDamage({foreignDef.name, foreignDef.tdefPage}, "relationship index missing");
            // Copied because own points into the list that removeLogical may erase from, while the
            // name is still needed for dropIndex after the block.
            ownName = own->name;
            const uint32_t real = own->realIndex;
            // The relationship's own index is counted too, so more than 1 means another user. A
            // relationship that shared a plain index at creation gives 2; one that had its index
            // built gives 1 unless something else has come to use it.
            sharedReal = std::count_if(foreignDef.logicalIndexes.begin(), foreignDef.logicalIndexes.end(),
                                       [&](const auto& l) { return l.realIndex == real; }) > 1;
            *own = LogicalIndexDefinition{own->number, own->realIndex, 0, -1, 0, 4, 4, 0, own->name};
            // The referenced side goes first, which matters when both sides are in one table.
            // createRelationship gives that side the higher number, so removing it leaves
            // r.foreignIndex valid: with 1 and 2, removing 1 first would turn 2 into 1 and
            // r.referencedIndex would miss it.
            if (r.referencedIndex >= 0)
                removeLogical(defs, referencedEntry.tdefPage(), static_cast<uint32_t>(r.referencedIndex));
            // Another index uses the real index too: only this logical index goes.
            if (sharedReal) removeLogical(defs, foreignEntry.tdefPage(), static_cast<uint32_t>(r.foreignIndex));
            defs.write();
        }
        // The logical index is already gone and the real index must stay for its other user, so
        // dropIndex must not run.
        if (sharedReal) return;
        // The foreign side has been written back with its relationship fields reset. The file is
        // told of the change before dropIndex looks up the table by name and removes the index
        // together with its real index.
        file.structureChanged();
        dropIndex(file, foreignEntry.name, ownName);
    });
}

}  // namespace tabrook

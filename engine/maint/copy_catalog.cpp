// copyCatalogObjects: MSysObjects rows matched by Id and parent (a copied table by its new tdef
// page) are updated with the source's values; rows the new file lacks are added as they are,
// with their MSysACEs rows; MSysQueries and MSysRelationships are copied whole.
#include "engine/maint/copy_catalog.h"

#include <set>

#include "engine/storage/catalog.h"
#include "engine/storage/catalog_rows.h"
#include "engine/storage/table_scan.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

constexpr const char* kObjects = "MSysObjects";

int columnIndex(const TableDefinition& def, const std::string& name) {
    // Unlike the lookup of the relationship check, this one is exact, case included.
    for (size_t i = 0; i < def.columns.size(); ++i)
        if (def.columns[i].name == name) return int(i);
    return -1;
}

int32_t longAt(const TableDefinition& def, const std::vector<Value>& row, const std::string& name) {
    const int i = columnIndex(def, name);
    if (i < 0) return 0;
    // Integer and Long columns are both accepted, so callers need not know how wide a column is.
    // Anything else, or a missing column, gives 0.
    if (row[i].kind() == Value::Kind::Integer) return row[i].asInteger();
    return row[i].kind() == Value::Kind::Long ? row[i].asLong() : 0;
}

std::string textOr(const std::vector<Value>& row, int column) {
    return column >= 0 && row[column].kind() == Value::Kind::Text ? "\"" + row[column].asText() + "\"" : "a relationship";
}

// `row` of `from` as a row of `to`: values matched by column name, the others Null.
std::vector<Value> translated(const TableDefinition& from, const std::vector<Value>& row, const TableDefinition& to) {
    std::vector<Value> out;
    // The result has one value per column of `to`, in its order, so a column index of `to` is also
    // an index into the result. Source columns that `to` lacks are dropped, and a Boolean the
    // source lacks becomes false instead of Null.
    for (const ColumnDefinition& column : to.columns) {
        const int i = columnIndex(from, column.name);
        if (i >= 0)
            out.push_back(row[i]);
        else
            out.push_back(column.type == DataType::Boolean ? Value::boolean(false) : Value());
    }
    return out;
}

// The source table `name` read, or nothing when it is absent (or unreadable in salvage mode).
struct SourceTable {
    TableDefinition def;
    std::vector<std::vector<Value>> rows;
};
std::optional<SourceTable> readEngineTable(JetFile& source, const std::string& name, CopyMode mode,
                                           std::vector<std::string>& notes) {
    for (const CatalogEntry& entry : source.catalog()) {
        if (!entry.isTable() || entry.name != name) continue;
        try {
            SourceTable table{source.tableDefinition(entry.tdefPage(), entry.name), {}};
            table.rows = readTableRows(source, table.def, mode, notes);
            return table;
        } catch (const EngineError& e) {
            if (mode == CopyMode::Strict) throw;
            notes.push_back(name + " cannot be read, so its rows were not kept: " + e.text);
            return std::nullopt;
        }
    }
    // An absent table gives no note in either mode; the callers simply copy nothing for it.
    return std::nullopt;
}

// Works in three steps: it indexes the rows the new file already has, updates or adds each source
// row against that index, and then copies permissions for the rows it added. It relies on the
// copied tables having been created before, since their catalog rows are only updated here.
void copyObjects(JetFile& source, JetFile& destination, const std::map<uint32_t, uint32_t>& tdefs,
                 const SourceTable& objects, CopyMode mode, std::vector<std::string>& notes) {
    const TableDefinition& to = destination.tableDefinition(kCatalogTdefPage, kObjects);
    TableStore& store = destination.catalogStore(kCatalogTdefPage, kObjects);
    // Id alone is not the key: a row matches only when its parent is the same as well.
    std::map<std::pair<int32_t, int32_t>, RowId> existing;  // (Id, ParentId) -> row
    std::set<std::pair<int32_t, int32_t>> existingTables;  // the rows of the new file's tables
    for (RowId id : listTableRows(destination.pager(), to)) {
        const std::vector<Value> row = store.read(id);
        const std::pair<int32_t, int32_t> key{longAt(to, row, "Id"), longAt(to, row, "ParentId")};
        existing[key] = id;
        if (int16_t(longAt(to, row, "Type")) == objecttype::Table) existingTables.insert(key);
    }
    const int idColumn = columnIndex(to, "Id");
    std::set<int32_t> added;
    for (const std::vector<Value>& row : objects.rows) {
        int32_t id = longAt(objects.def, row, "Id");
        const int32_t parent = longAt(objects.def, row, "ParentId");
        const int16_t type = int16_t(longAt(objects.def, row, "Type"));
        // Both conditions are needed. A row of type Table under another parent keeps its Id and
        // goes through the path of the other objects.
        const bool table = type == objecttype::Table && parent == kTablesContainerId;
        if (table) {
            const auto copied = tdefs.find(uint32_t(id) & 0x00FFFFFF);
            if (copied == tdefs.end()) continue;  // an engine table, or one not kept
            // The low 24 bits of a table's Id are its tdef page, and the top byte is kept. With
            // page 0x2A copied to page 0x15, Id 0x8000002A becomes 0x80000015.
            id = int32_t((uint32_t(id) & 0xFF000000u) | copied->second);
        }
        std::vector<Value> values = translated(objects.def, row, to);
        // The translated row still holds the source's Id, so the new one must be put in before the
        // row is stored.
        values[idColumn] = Value::longInt(id);
        // Looked up with the Id already mapped; the source's own Id could belong to an unrelated
        // object of the new file.
        const auto found = existing.find({id, parent});
        // In salvage mode an error costs only this object, including the damage raised just below,
        // and the loop goes on with the next row.
        try {
            // A row that is no table (a damaged Type) must not take over the row of one.
            if (!table && existingTables.count({id, parent}))
                raiseDamage({kObjects, -1}, "catalog object " + std::to_string(id) + " of type " + std::to_string(type) +
                                                " has the place of a table");
            if (found != existing.end()) {
                store.update(found->second, std::move(values));
            } else if (!table) {
                store.insert(std::move(values));
                // Only inserted objects are remembered. Those that were updated already exist in
                // the new file, and no source permissions are added for them.
                added.insert(id);
            }
        } catch (const EngineError& e) {
            if (mode == CopyMode::Strict) throw;
            notes.push_back("catalog object " + std::to_string(id) + " was not kept: " + e.text);
        }
    }

    // The permissions of the objects added.
    std::vector<std::string> aceNotes;
    std::optional<SourceTable> aces = readEngineTable(source, "MSysACEs", mode, notes);
    if (!aces) return;
    const uint32_t acesPage = engineTablePage(destination, "MSysACEs");
    const TableDefinition& acesTo = destination.tableDefinition(acesPage, "MSysACEs");
    TableStore& aceStore = destination.catalogStore(acesPage, "MSysACEs");
    // ObjectId is compared without mapping, which is right because the objects in `added` kept the
    // Id they had in the source.
    for (const std::vector<Value>& row : aces->rows)
        if (added.count(longAt(aces->def, row, "ObjectId"))) aceStore.insert(translated(aces->def, row, acesTo));
}

// Whether the new file has a table of this name (MSysRelationships rows name their tables).
bool hasTable(JetFile& destination, const Value& name) {
    // A name that is Null or not text counts as a table that does not exist.
    if (name.kind() != Value::Kind::Text) return false;
    for (const CatalogEntry& entry : destination.catalog())
        if (entry.isTable() && sameObjectName(destination.codePage(), entry.name, name.asText())) return true;
    return false;
}

void copyWhole(JetFile& source, JetFile& destination, const std::string& name, CopyMode mode,
               std::vector<std::string>& notes) {
    std::optional<SourceTable> rows = readEngineTable(source, name, mode, notes);
    if (!rows) return;
    const uint32_t page = engineTablePage(destination, name);
    const TableDefinition& to = destination.tableDefinition(page, name);
    TableStore& store = destination.catalogStore(page, name);
    const int object = columnIndex(rows->def, "szObject"), referenced = columnIndex(rows->def, "szReferencedObject");
    for (const std::vector<Value>& row : rows->rows) {
        // The table test applies only when the source table has both columns; without them each
        // row is copied unchecked. The destination's catalog is asked, so a table that salvage
        // could not keep also takes its relationship rows with it.
        if (object >= 0 && referenced >= 0 && (!hasTable(destination, row[object]) || !hasTable(destination, row[referenced]))) {
            if (mode == CopyMode::Strict)
                throw EngineError(err::DamagedFile, name + " names a table that does not exist");
            notes.push_back("a relationship field of " + textOr(row, columnIndex(rows->def, "szRelationship")) +
                            " was dropped: one of its tables was not kept");
            // Rows are dropped one at a time, so a relationship over two fields gives two notes.
            continue;
        }
        store.insert(translated(rows->def, row, to));
    }
}

}  // namespace

void copyCatalogObjects(JetFile& source, JetFile& destination, const std::map<uint32_t, uint32_t>& tdefs,
                        CopyMode mode, std::vector<std::string>& notes) {
    // Read before the transaction begins, so that in Strict mode an unreadable MSysObjects throws
    // before anything is changed. In salvage mode the other two tables are still copied without
    // it.
    std::optional<SourceTable> objects = readEngineTable(source, kObjects, mode, notes);
    destination.change([&] {
        if (objects) copyObjects(source, destination, tdefs, *objects, mode, notes);
        copyWhole(source, destination, "MSysQueries", mode, notes);
        copyWhole(source, destination, "MSysRelationships", mode, notes);
    });
    // The catalog rows were written directly through the stores, so the file is told of the change
    // once the transaction is done.
    destination.structureChanged();
}

}  // namespace tabrook

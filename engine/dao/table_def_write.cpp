// Changing the structure through the object API: new databases, new table definitions and
// fields, appending them (with the indexes appended to them first), deleting tables. The storage
// work is in table_catalog_writer.h and index_writer.h.
#include <algorithm>
#include <limits>

#include "engine/dao/dao_state.h"
#include "engine/maint/create_database.h"
#include "engine/storage/required_fields.h"
#include "engine/storage/table_catalog_writer.h"

namespace tabrook {
namespace {

// Builds new fields and tables in memory and writes them when they are appended. CreateField and
// CreateTableDef return objects marked isNew, whose properties can be set freely; appending a
// field to a new table only checks and collects it, while appending it to a stored table adds the
// column at once. TableDefs::Append writes the table with its indexes in one change, clears the
// isNew marks and lists the tables again, after which most setters refuse.
constexpr int kObjectInvalid = 3420;
constexpr int kInvalidOperation = 3219;
constexpr int kAlreadyInCollection = 3367;

bool hasSize(DataType type) { return type == DataType::Text || type == DataType::Binary; }

// Decides only the default; a caller can still set the Fixed or Variable bit explicitly.
bool isVariableByDefault(DataType type) {
    return hasSize(type) || type == DataType::Memo || type == DataType::LongBinary;
}

// What a new field's Attributes read: the fixed or variable bit its type implies unless one is set.
int32_t newFieldAttributes(DataType type, int32_t attributes) {
    // A bit that is already set wins over the type. Without one, Text with 0 becomes Variable, and
    // a Long with AutoIncrement becomes Fixed with AutoIncrement.
    if (attributes & (fieldattr::Fixed | fieldattr::Variable)) return attributes;
    return attributes | (isVariableByDefault(type) ? fieldattr::Variable : fieldattr::Fixed);
}

// The clamp matters because the spec holds 16 bits: a size of 65586 is passed on as 65535, where a
// bare cast would wrap it to 50, an ordinary Text size. A negative size becomes 0.
ColumnSpec specOf(const FieldState& field) {
    ColumnSpec spec;
    spec.name = field.name;
    spec.type = field.type;
    // Out-of-range sizes become one the column writer refuses with its own message.
    spec.size = static_cast<uint16_t>(std::clamp<int32_t>(field.size, 0, std::numeric_limits<uint16_t>::max()));
    spec.attributes = field.attributes;
    spec.required = field.required;
    return spec;
}

std::vector<ColumnSpec> specsOf(const FieldList& fields) {
    std::vector<ColumnSpec> specs;
    for (const auto& field : fields) specs.push_back(specOf(*field));
    return specs;
}

// Returns a shared pointer, so the database stays alive while the caller works, although the table
// itself holds only a weak one.
std::shared_ptr<DatabaseState> databaseOf(const TableDefState& table) {
    auto db = table.database.lock();
    if (!db) throw EngineError(kObjectInvalid, "the database of table \"" + table.entry.name + "\" is closed");
    db->jet();
    return db;
}

}  // namespace

// Builds the definition the table would have, in memory with page 0, from its pending fields and
// indexes. TableDefs::Append calls it just for the errors it throws.
TableDefinition pendingDefinition(const TableDefState& table, const JetFile& jet) {
    TableDefinition def = newTableDefinition(0, table.entry.name, specsOf(*table.newFields), jet.header());
    for (const auto& index : table.newIndexes) addIndexDescriptors(def, indexSpecOf(*index), jet.codePage());
    return def;
}

// The common gate of the setters that work on new fields only; the property name goes into the
// message.
FieldState& Field::newFieldState(const char* property) {
    if (!s_) throw EngineError(kObjectInvalid, "the field object is not set");
    if (!s_->isNew)
        throw EngineError(kInvalidOperation, std::string("the ") + property + " of stored field \"" + s_->name +
                                                 "\" cannot be changed");
    return *s_;
}

void Field::SetName(const std::string& name) { newFieldState("Name").name = name; }

void Field::SetType(int type) {
    FieldState& field = newFieldState("Type");
    field.type = static_cast<DataType>(type);
    // The old fixed or variable bit is cleared first, or it would count as the caller's choice:
    // changing Long to Text must turn Fixed into Variable. Other bits, such as AutoIncrement,
    // stay. The size is left alone here; Fields::Append recomputes it for types without a size of
    // their own.
    field.attributes = newFieldAttributes(field.type, field.attributes & ~(fieldattr::Fixed | fieldattr::Variable));
}

void Field::SetSize(int32_t size) { newFieldState("Size").size = size; }

void Field::SetAttributes(int32_t attributes) {
    FieldState& field = newFieldState("Attributes");
    field.attributes = newFieldAttributes(field.type, attributes);
}

// Unlike the other setters this one also works on a stored field, provided it came from its
// table's Fields. The file is changed first and the object after it, so a failed write leaves the
// old value showing.
void Field::SetRequired(bool required) {
    if (!s_) throw EngineError(kObjectInvalid, "the field object is not set");
    if (s_->isNew) {
        s_->required = required;
        return;
    }
    if (!table_)
        throw EngineError(kInvalidOperation, "the Required of field \"" + s_->name +
                                                 "\" can be changed only through its table's Fields");
    const auto db = databaseOf(*table_);
    setFieldRequired(db->jet(), table_->entry.name, s_->name, required);
    s_->required = required;
}

// Name and type are not checked here but when the field is appended. Text and Binary keep the
// given size; for other types fieldSizeOf sets it.
Field TableDef::CreateField(const std::string& name, int type, int32_t size) const {
    auto field = std::make_shared<FieldState>();
    field->isNew = true;
    field->name = name;
    field->type = static_cast<DataType>(type);
    field->size = hasSize(field->type) ? size : fieldSizeOf(field->type, size);
    field->attributes = newFieldAttributes(field->type, 0);
    return Field(std::move(field));
}

void Fields::Append(const Field& field) {
    if (!table_) throw EngineError(kInvalidOperation, "fields cannot be appended to the fields of a recordset");
    if (!field.s_ || !field.s_->isNew)
        throw EngineError(kAlreadyInCollection, "only a new field (TableDef.CreateField) can be appended");
    const auto db = databaseOf(*table_);
    JetFile& jet = db->jet();
    // This is the state the caller's Field object shares, so the size, position and isNew set
    // below show through that object too.
    FieldState& state = *field.s_;
    if (!hasSize(state.type)) state.size = fieldSizeOf(state.type, state.size);
    if (table_->isNew) {
        // Checked now as the stored table will check it: name, duplicates, type, size, count.
        const TableDefinition scratch = newTableDefinition(0, table_->entry.name, specsOf(*table_->newFields), jet.header());
        // The result is discarded; the call is made for the errors it throws. The scratch
        // definition holds the fields collected so far without the new one, so a duplicate name is
        // found against the earlier fields.
        newColumnDefinition(scratch, specOf(state), jet.header());
        state.columnIndex = table_->newFields->size();
        // The field stays new until the table is stored, so its properties can still be set after
        // this.
        table_->newFields->push_back(field.s_);
        return;
    }
    const TableDefinition& before = table_->definition();
    // Taken before addColumn, because the definition behind the reference may be replaced by the
    // change. With three columns present the new one gets position 3.
    const size_t index = before.columns.size();
    addColumn(jet, table_->entry.name, specOf(state));
    // Reached only when the column was written; after an error the field is still new and can be
    // appended again.
    state.isNew = false;
    state.columnIndex = index;
}

TableDef Database::CreateTableDef(const std::string& name) {
    auto table = std::make_shared<TableDefState>();
    table->database = s_;
    table->isNew = true;
    // A provisional catalog entry, enough for messages and checks; TableDefs::Append replaces it
    // with the stored one.
    table->entry.name = name;
    table->entry.type = objecttype::Table;
    table->entry.parentId = kTablesContainerId;
    state().jet();
    return TableDef(std::move(table));
}

void TableDefs::Append(const TableDef& table) {
    const std::shared_ptr<TableDefState>& state = table.s_;
    JetFile& jet = db_->jet();
    if (!state || state->dropped) throw EngineError(kObjectInvalid, "the table definition is no longer valid");
    if (!state->isNew)
        throw EngineError(kAlreadyInCollection, "table \"" + state->entry.name + "\" is in the collection already");
    // Both sides are compared as pointers, so a definition whose database has gone, with an empty
    // lock, is refused as well.
    if (state->database.lock() != db_)
        throw EngineError(kInvalidOperation, "table definition \"" + state->entry.name + "\" belongs to another database");
    if (!state->newIndexes.empty()) pendingDefinition(*state, jet);  // the indexes refused before anything is stored
    uint32_t tdefPage = 0;
    // Table and indexes form one change: outside a transaction, an index that fails takes the new
    // table back with it.
    jet.change([&] {
        tdefPage = createTable(jet, state->entry.name, specsOf(*state->newFields));
        std::vector<IndexSpec> specs;
        for (const auto& index : state->newIndexes) specs.push_back(indexSpecOf(*index));
        createIndexes(jet, state->entry.name, specs);
    });
    // The entry is found by the page createTable returned rather than by name. It gives the state
    // its real page, which definition() needs from now on.
    for (const CatalogEntry& entry : jet.catalog())
        if (entry.isTable() && entry.tdefPage() == tdefPage) state->entry = entry;
    // The marks change only after the write has succeeded, so a failed Append leaves a definition
    // that is still new.
    state->isNew = false;
    for (const auto& field : *state->newFields) field->isNew = false;
    // A fresh list is made instead of clearing the old one, because Fields objects handed out
    // earlier share it and would lose their fields.
    state->newFields = std::make_shared<FieldList>();
    for (const auto& index : state->newIndexes) index->pending = false;
    state->newIndexes.clear();
    db_->relistTables(state);
}

// The check for open recordsets comes before anything is dropped. A name that matches no listed
// table passes the loop and is left to dropTable. The table list is refreshed only after the drop
// has succeeded.
void TableDefs::Delete(const std::string& name) {
    constexpr int kTableInUse = 3211;
    const CodePage& codePage = db_->jet().codePage();
    for (const auto& table : db_->tableList())
        if (sameName(table->entry.name, name, codePage) && table->hasOpenRecordset())
            throw EngineError(kTableInUse, "table \"" + table->entry.name +
                                               "\" is in use by an open recordset; close it before "
                                               "deleting the table");
    dropTable(db_->jet(), name);
    db_->relistTables();
}

// The file is written first and then opened through this workspace; if creating it throws, nothing
// is opened.
Database Workspace::CreateDatabase(const std::string& path) {
    createDatabase(posixVfs(), path);
    return OpenDatabase(path, true, false);
}

Database DBEngine::CreateDatabase(const std::string& path) { return Workspaces(0).CreateDatabase(path); }

}  // namespace tabrook

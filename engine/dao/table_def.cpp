// TableDef, Fields and Field objects over the stored table definitions.
#include <algorithm>
#include <cctype>
#include <string>

#include "engine/dao/dao_state.h"

namespace tabrook {

namespace {

// Turns the stored table definitions into the lists of fields and indexes that TableDef hands out.
// A stored table passes through TableDefState::definition, which refuses closed, dropped and
// unsaved tables and caches the definition until the file's generation changes;
// listFieldsAndIndexes then rebuilds both lists when the generation has moved on. A table not yet
// stored skips this and shows its pending lists. The table also tracks its recordsets, so that a
// deletion can be refused while one is open.
std::vector<IndexField> indexFieldList(const TableDefinition& def, const RealIndexDefinition& real) {
    std::vector<IndexField> fields;
    for (const IndexColumn& key : real.columns) {
        const ColumnDefinition* column = def.columnByNumber(key.columnNumber);
        // A key whose column number is not in the definition still gets an entry, such as #7, so
        // the field count and order match the stored index.
        fields.push_back({column ? column->name : "#" + std::to_string(key.columnNumber), !key.ascending});
    }
    return fields;
}

}  // namespace

// The index is the column's position in the definition, not its column number. Generated GUIDs are
// reported as AutoIncrement just like counters.
std::shared_ptr<FieldState> makeFieldState(const ColumnDefinition& column, size_t index) {
    auto field = std::make_shared<FieldState>();
    field->name = column.name;
    field->type = column.type;
    field->size = fieldSizeOf(column.type, column.length);
    field->attributes = (column.isFixed() ? fieldattr::Fixed : fieldattr::Variable) |
                        (column.isAutoIncrement() || column.isGeneratedGuid() ? fieldattr::AutoIncrement : 0);
    field->required = column.required;
    field->columnIndex = index;
    return field;
}

// The reference is good for the current generation only. Callers should take what they need from
// it before changing the file, as Fields::Append does with the column count.
const TableDefinition& TableDefState::definition() {
    auto db = database.lock();
    if (!db) throw EngineError(3420, "the database of table \"" + entry.name + "\" is closed");
    JetFile& jet = db->jet();
    if (dropped) throw EngineError(3420, "table \"" + entry.name + "\" no longer exists");
    if (isNew) throw EngineError(3219, "table \"" + entry.name + "\" is not stored yet: append it to TableDefs first");
    if (!definition_ || generation_ != jet.generation()) {
        definition_ = &jet.tableDefinition(entry.tdefPage(), entry.name);
        generation_ = jet.generation();
    }
    return *definition_;
}

void TableDefState::listFieldsAndIndexes() {
    const TableDefinition& def = definition();
    // The lock cannot be empty here: definition() has just thrown if the database was gone.
    const uint64_t generation = database.lock()->jet().generation();
    if (listed_ && listedGeneration_ == generation) return;
    auto list = std::make_shared<FieldList>();
    for (size_t i = 0; i < def.columns.size(); ++i) list->push_back(makeFieldState(def.columns[i], i));
    std::vector<std::shared_ptr<IndexState>> indexes;
    for (const LogicalIndexDefinition& logical : def.logicalIndexes) {
        // Name and role come from the logical index, while key columns and flags come from the
        // real one it points to, so two logical indexes on one real index share those. An index
        // number out of range throws.
        const RealIndexDefinition& real = def.realIndexes.at(logical.realIndex);
        auto index = std::make_shared<IndexState>();
        index->name = logical.name;
        index->fields = indexFieldList(def, real);
        index->primary = logical.kind == 1;
        index->foreign = logical.kind == 2 && logical.relationshipSide != 1;
        index->unique = (real.flags & indexflag::Unique) != 0;
        index->ignoreNulls = (real.flags & indexflag::IgnoreNulls) != 0;
        index->required = (real.flags & indexflag::Required) != 0;
        indexes.push_back(std::move(index));
    }
    // Both lists are complete before they replace the old ones, so an error above leaves the
    // earlier state. A Fields object handed out before keeps the old list alive and does not see
    // the new one.
    fields_ = std::move(list);
    indexes_ = std::move(indexes);
    listed_ = true;
    listedGeneration_ = generation;
}

// Dead and closed recordsets are dropped on each addition to keep the list short. The pointers are
// weak, so the table does not keep a recordset alive.
void TableDefState::addRecordset(const std::shared_ptr<RecordsetState>& recordset) {
    std::erase_if(recordsets_, [](const std::weak_ptr<RecordsetState>& r) {
        const auto rs = r.lock();
        return !rs || !rs->open;
    });
    recordsets_.push_back(recordset);
}

bool TableDefState::hasOpenRecordset() const {
    return std::any_of(recordsets_.begin(), recordsets_.end(), [](const std::weak_ptr<RecordsetState>& r) {
        const auto rs = r.lock();
        return rs && rs->open;
    });
}

std::shared_ptr<const FieldList> TableDefState::fields() {
    if (isNew) return newFields;
    listFieldsAndIndexes();
    return fields_;
}

// The vector is replaced when the table is listed again, so the reference should not be kept
// across a structure change.
const std::vector<std::shared_ptr<IndexState>>& TableDefState::indexes() {
    if (isNew) return newIndexes;
    listFieldsAndIndexes();
    return indexes_;
}

std::string TableDef::Name() const { return s_->entry.name; }

int32_t TableDef::Attributes() const {
    const int32_t flags = s_->entry.flags;
    return s_->entry.isSystem() ? (flags | tableattr::SystemObject) : flags;
}

// The names are qualified because inside the class Fields and Indexes mean these methods.
tabrook::Fields TableDef::Fields() const { return tabrook::Fields(s_->fields(), s_->entry.name, s_); }
tabrook::Indexes TableDef::Indexes() const { return tabrook::Indexes(s_); }
int64_t TableDef::RecordCount() const { return s_->isNew ? 0 : s_->definition().rowCount; }

// Only a stored field of a stored table is tied to its table; SetRequired needs that link to write
// to the file.
Field Fields::withTable(Field field) const {
    if (table_ && !table_->isNew && !field.s_->isNew) field.table_ = table_;
    return field;
}

int Fields::Count() const { return static_cast<int>(items_->size()); }

Field Fields::operator[](int index) const {
    if (index < 0 || index >= Count())
        throw EngineError(err::ItemNotFound, "\"" + owner_ + "\" has no field at position " + std::to_string(index));
    return withTable(Field((*items_)[index]));
}

Field Fields::operator[](const std::string& name) const {
    for (const auto& field : *items_) {
        // Names are compared byte by byte after a length check. The cast to unsigned char is
        // required, as tolower is undefined for negative values other than EOF.
        if (field->name.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(field->name[i])) ==
                   std::tolower(static_cast<unsigned char>(name[i]));
        if (same) return withTable(Field(field));
    }
    throw EngineError(err::ItemNotFound, "\"" + owner_ + "\" has no field \"" + name + "\"");
}

const FieldState& Field::state() const {
    if (!s_) throw EngineError(3420, "the field object is not set");
    return *s_;
}

std::string Field::Name() const { return state().name; }
int Field::Type() const { return static_cast<int>(state().type); }
int32_t Field::Size() const { return state().size; }
int32_t Field::Attributes() const { return state().attributes; }
bool Field::Required() const { return state().required; }

}  // namespace tabrook

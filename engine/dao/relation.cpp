// Relations, Relation and its field pairs over the storage level's relationships.
#include "engine/dao/relation.h"

#include "engine/dao/dao_state.h"
#include "engine/storage/catalog_rows.h"
#include "engine/storage/relationship_writer.h"
#include "engine/storage/relationships.h"

namespace tabrook {

// Relation objects are held in memory and reach the database only when Relations::Append passes
// them to createRelationship. A relation is built with CreateRelation, its field pairs with
// CreateField and RelationFields::Append, and then the whole is appended. Looking a relation up
// reads the stored relationships afresh and wraps one as a copy. The isNew flags on relation and
// field separate the two cases: names and field lists can change while they are set, and storing
// the relation clears them.
struct RelationFieldState {
    RelationshipField names;
    bool isNew = true;
    bool appended = false;
};

// Shared by a Relation and the RelationFields taken from it, so a field appended through one is
// seen through the other.
struct RelationState {
    Relationship stored;  // its fields are `fields`
    std::vector<std::shared_ptr<RelationFieldState>> fields;
    // Points at the database's code page and does not own it; names are compared under it.
    const CodePage* codePage = nullptr;
    bool isNew = false;
};

namespace {

constexpr int kItemNotFound = 3265;
constexpr int kCannotChange = 3219;
constexpr int kAlreadyAppended = 3367;
constexpr int kDuplicateField = 3191;

// Splits a relationship into separately shared field states, so that a RelationField handle and
// its relation see the same names. The isNew flag given applies to the relation and to each of its
// fields.
std::shared_ptr<RelationState> stateOf(Relationship r, const CodePage& codePage, bool isNew) {
    auto state = std::make_shared<RelationState>();
    for (const RelationshipField& field : r.fields) {
        auto f = std::make_shared<RelationFieldState>();
        f->names = field;
        f->isNew = isNew;
        state->fields.push_back(std::move(f));
    }
    // The pairs now live in the field states; left here as well, they would be stored twice when
    // Relations::Append adds the fields to its copy.
    r.fields.clear();
    state->stored = std::move(r);
    state->codePage = &codePage;
    state->isNew = isNew;
    return state;
}

// Lets a setter through only while the field is not stored; property serves only the error text.
RelationFieldState& newField(const std::shared_ptr<RelationFieldState>& s, const char* property) {
    if (!s->isNew) throw EngineError(kCannotChange, std::string("the ") + property + " of a stored relation field cannot change");
    return *s;
}

}  // namespace

std::string RelationField::Name() const { return s_->names.column; }
std::string RelationField::ForeignName() const { return s_->names.foreignColumn; }
void RelationField::SetName(const std::string& name) { newField(s_, "Name").names.column = name; }
void RelationField::SetForeignName(const std::string& name) { newField(s_, "ForeignName").names.foreignColumn = name; }

int RelationFields::Count() const { return static_cast<int>(relation_->fields.size()); }

RelationField RelationFields::operator[](int index) const {
    if (index < 0 || index >= Count())
        throw EngineError(kItemNotFound, "the relation \"" + relation_->stored.name + "\" has no field " +
                                             std::to_string(index));
    return RelationField(relation_->fields[static_cast<size_t>(index)]);
}

// Matches the name on the Table side only; the foreign name is not searched.
RelationField RelationFields::operator[](const std::string& name) const {
    for (const auto& field : relation_->fields)
        if (sameObjectName(*relation_->codePage, field->names.column, name)) return RelationField(field);
    throw EngineError(kItemNotFound, "the relation \"" + relation_->stored.name + "\" has no field \"" + name + "\"");
}

void RelationFields::Append(const RelationField& field) {
    if (!relation_->isNew)
        throw EngineError(kCannotChange, "the fields of the stored relation \"" + relation_->stored.name + "\" cannot change");
    // A field state can join one relation only, since a second would share its names with the
    // first.
    if (field.s_->appended) throw EngineError(kAlreadyAppended, "the field \"" + field.Name() + "\" belongs to a relation");
    for (const auto& other : relation_->fields)
        if (sameObjectName(*relation_->codePage, other->names.column, field.Name()))
            throw EngineError(kDuplicateField, "the relation \"" + relation_->stored.name + "\" has a field \"" +
                                                   field.Name() + "\" already");
    field.s_->appended = true;
    // The state itself is added, not a copy, so later changes through the caller's handle still
    // reach the relation until it is stored.
    relation_->fields.push_back(field.s_);
}

std::string Relation::Name() const { return s_->stored.name; }
std::string Relation::Table() const { return s_->stored.table; }
std::string Relation::ForeignTable() const { return s_->stored.foreignTable; }
int32_t Relation::Attributes() const { return s_->stored.attributes; }
RelationFields Relation::Fields() const { return RelationFields(s_); }

// The field belongs to no relation, not even this one, until RelationFields::Append adds it.
RelationField Relation::CreateField(const std::string& name, const std::string& foreignName) const {
    auto field = std::make_shared<RelationFieldState>();
    field->names = {name, foreignName};
    return RelationField(field);
}

int Relations::Count() const { return static_cast<int>(readRelationships(db_->jet()).size()); }

// Reads the list anew on each call, so an index is good only as long as no relation has been added
// or dropped since it was obtained.
Relation Relations::operator[](int index) const {
    auto list = readRelationships(db_->jet());
    if (index < 0 || index >= static_cast<int>(list.size()))
        throw EngineError(kItemNotFound, "there is no relation " + std::to_string(index));
    return Relation(stateOf(std::move(list[static_cast<size_t>(index)]), db_->jet().codePage(), false));
}

Relation Relations::operator[](const std::string& name) const {
    // Moving out of the list is fine because it is a temporary and the function returns at once.
    for (Relationship& r : readRelationships(db_->jet()))
        if (sameObjectName(db_->jet().codePage(), r.name, name))
            return Relation(stateOf(std::move(r), db_->jet().codePage(), false));
    throw EngineError(kItemNotFound, "there is no relation \"" + name + "\"");
}

void Relations::Append(const Relation& relation) {
    RelationState& s = *relation.s_;
    if (!s.isNew) throw EngineError(kAlreadyAppended, "the relation \"" + s.stored.name + "\" is stored already");
    // Works on a copy, so stored keeps its empty field list and a failed attempt can be repeated
    // without doubled fields.
    Relationship spec = s.stored;
    for (const auto& field : s.fields) spec.fields.push_back(field->names);
    createRelationship(db_->jet(), spec);
    // Reached only when createRelationship did not throw; after a failure the relation is still
    // new and can be changed and appended again.
    s.isNew = false;
    for (const auto& field : s.fields) field->isNew = false;
}

void Relations::Delete(const std::string& name) { dropRelationship(db_->jet(), name); }

Relations Database::Relations() const { return tabrook::Relations(s_); }

// Writes nothing to the database; the table names are not checked here.
Relation Database::CreateRelation(const std::string& name, const std::string& table, const std::string& foreignTable,
                                  int32_t attributes) {
    Relationship r;
    r.name = name;
    r.table = table;
    r.foreignTable = foreignTable;
    r.attributes = attributes;
    return Relation(stateOf(std::move(r), s_->jet().codePage(), true));
}

}  // namespace tabrook

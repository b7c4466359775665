// Relations, Relation and its field pairs over the storage level's list of relationships.
#include "engine/dao/relation.h"

#include "engine/dao/dao_state.h"
#include "engine/storage/catalog_rows.h"
#include "engine/storage/relationships.h"

namespace tabrook {

struct RelationState {
    Relationship stored;
    const CodePage* codePage = nullptr;
};

namespace {

constexpr int kItemNotFound = 3265;

std::vector<Relationship> listOf(DatabaseState& db) { return readRelationships(db.jet()); }

std::shared_ptr<RelationState> stateOf(Relationship r, const CodePage& codePage) {
    auto state = std::make_shared<RelationState>();
    state->stored = std::move(r);
    state->codePage = &codePage;
    return state;
}

}  // namespace

std::string RelationField::Name() const { return relation_->stored.fields.at(index_).column; }
std::string RelationField::ForeignName() const { return relation_->stored.fields.at(index_).foreignColumn; }

int RelationFields::Count() const { return static_cast<int>(relation_->stored.fields.size()); }

RelationField RelationFields::operator[](int index) const {
    if (index < 0 || index >= Count())
        throw EngineError(kItemNotFound, "the relation \"" + relation_->stored.name + "\" has no field " +
                                             std::to_string(index));
    return RelationField(relation_, static_cast<size_t>(index));
}

RelationField RelationFields::operator[](const std::string& name) const {
    for (size_t i = 0; i < relation_->stored.fields.size(); ++i)
        if (sameObjectName(*relation_->codePage, relation_->stored.fields[i].column, name))
            return RelationField(relation_, i);
    throw EngineError(kItemNotFound, "the relation \"" + relation_->stored.name + "\" has no field \"" + name + "\"");
}

std::string Relation::Name() const { return s_->stored.name; }
std::string Relation::Table() const { return s_->stored.table; }
std::string Relation::ForeignTable() const { return s_->stored.foreignTable; }
int32_t Relation::Attributes() const { return s_->stored.attributes; }
RelationFields Relation::Fields() const { return RelationFields(s_); }

int Relations::Count() const { return static_cast<int>(listOf(*db_).size()); }

Relation Relations::operator[](int index) const {
    auto list = listOf(*db_);
    if (index < 0 || index >= static_cast<int>(list.size()))
        throw EngineError(kItemNotFound, "there is no relation " + std::to_string(index));
    return Relation(stateOf(std::move(list[static_cast<size_t>(index)]), db_->jet().codePage()));
}

Relation Relations::operator[](const std::string& name) const {
    for (Relationship& r : listOf(*db_))
        if (sameObjectName(db_->jet().codePage(), r.name, name)) return Relation(stateOf(std::move(r), db_->jet().codePage()));
    throw EngineError(kItemNotFound, "there is no relation \"" + name + "\"");
}

Relations Database::Relations() const { return tabrook::Relations(s_); }

}  // namespace tabrook

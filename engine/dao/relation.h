// Relations of the object API: Database::Relations() lists the database's relationships
// (Relation: Name, Table = the referenced table, ForeignTable = the one holding the foreign key,
// Attributes, Fields with Name and ForeignName); Database::CreateRelation, Relation::CreateField,
// Fields().Append, Relations().Append and Delete make and remove them. Included by dao.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tabrook {

struct DatabaseState;
struct RelationState;
struct RelationFieldState;

// One field pair: Name in the referenced table, ForeignName in the foreign table.
class RelationField {
public:
    std::string Name() const;
    std::string ForeignName() const;
    // On a new field (Relation::CreateField) until its relation is appended; 3219 otherwise.
    void SetName(const std::string& name);
    void SetForeignName(const std::string& name);

    explicit RelationField(std::shared_ptr<RelationFieldState> state) : s_(std::move(state)) {}

private:
    friend class RelationFields;
    std::shared_ptr<RelationFieldState> s_;
};

class RelationFields {
public:
    int Count() const;
    RelationField operator[](int index) const;
    RelationField operator[](const std::string& name) const;  // case-insensitive; 3265 if absent
    // Adds a field pair to a relation not yet appended: 3219 on a stored relation, 3191 a field
    // named twice, 3367 a field already in a relation.
    void Append(const RelationField& field);

    explicit RelationFields(std::shared_ptr<RelationState> relation) : relation_(std::move(relation)) {}

private:
    std::shared_ptr<RelationState> relation_;
};

class Relation {
public:
    std::string Name() const;
    std::string Table() const;
    std::string ForeignTable() const;
    int32_t Attributes() const;
    RelationFields Fields() const;
    // A new field pair for Fields().Append.
    RelationField CreateField(const std::string& name = "", const std::string& foreignName = "") const;

    explicit Relation(std::shared_ptr<RelationState> state) : s_(std::move(state)) {}

private:
    friend class Relations;
    std::shared_ptr<RelationState> s_;
};

class Relations {
public:
    // Listed from the file on every call, in the order they are stored.
    int Count() const;
    Relation operator[](int index) const;
    Relation operator[](const std::string& name) const;  // case-insensitive; 3265 if absent
    // Stores a relation made by Database::CreateRelation (the errors of the storage level's
    // createRelationship: 3012, 3078, 3366, 3265, 3368, 3373, 3284, 3201; 3367 when appended).
    void Append(const Relation& relation);
    // Deletes the relation and its indexes; 3265 when there is none.
    void Delete(const std::string& name);

    explicit Relations(std::shared_ptr<DatabaseState> db) : db_(std::move(db)) {}

private:
    std::shared_ptr<DatabaseState> db_;
};

}  // namespace tabrook

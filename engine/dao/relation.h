// Relations of the object API: Database::Relations() lists the database's relationships
// (Relation: Name, Table = the referenced table, ForeignTable = the one holding the foreign key,
// Attributes, Fields with Name and ForeignName). Included by dao.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tabrook {

struct DatabaseState;
struct RelationState;

// One field pair: Name in the referenced table, ForeignName in the foreign table.
class RelationField {
public:
    std::string Name() const;
    std::string ForeignName() const;

    RelationField(std::shared_ptr<RelationState> relation, size_t index)
        : relation_(std::move(relation)), index_(index) {}

private:
    std::shared_ptr<RelationState> relation_;
    size_t index_;
};

class RelationFields {
public:
    int Count() const;
    RelationField operator[](int index) const;
    RelationField operator[](const std::string& name) const;  // case-insensitive; 3265 if absent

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

    explicit Relation(std::shared_ptr<RelationState> state) : s_(std::move(state)) {}

private:
    std::shared_ptr<RelationState> s_;
};

class Relations {
public:
    // Listed from the file on every call, in the order they are stored.
    int Count() const;
    Relation operator[](int index) const;
    Relation operator[](const std::string& name) const;  // case-insensitive; 3265 if absent

    explicit Relations(std::shared_ptr<DatabaseState> db) : db_(std::move(db)) {}

private:
    std::shared_ptr<DatabaseState> db_;
};

}  // namespace tabrook

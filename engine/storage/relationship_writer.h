// Creating and deleting relationships at the storage level: the MSysRelationships rows (one per
// field pair), the Type 8 catalog row with its permission rows and, for an enforced relationship,
// the kind-02 logical indexes on both sides (a new real index over the foreign key built over the
// existing rows; the referenced side sharing its primary key's real index) pointing at each other.
// Each runs through JetFile::change, every refusal raised before anything is written.
#pragma once

#include <string>

#include "engine/storage/jet_file.h"
#include "engine/storage/relationships.h"

namespace tabrook {

constexpr int kObjectExists = 3012;
constexpr int kTableNotFound = 3078;
constexpr int kRelationWithoutFields = 3366;
constexpr int kRelationFieldsDiffer = 3368;
constexpr int kNoUniqueIndex = 3373;

// Creates `spec` (name, table = referenced, foreignTable, attributes, fields; the other members
// are ignored). Errors: 3125 bad name, 3012 a relationship of that name, 3078 a table missing,
// 3366 no fields, 3265 a field missing, 3368 field types differ, 3373 the referenced fields are
// not the referenced table's primary key, 3284 the foreign table has an index of that name or
// one with the same fields and no flags, 3201 a row whose foreign key has no referenced row.
void createRelationship(JetFile& file, const Relationship& spec);

// Deletes relationship `name` and everything createRelationship made; the remaining index
// numbers close up. 3265 when there is none.
void dropRelationship(JetFile& file, const std::string& name);

}  // namespace tabrook

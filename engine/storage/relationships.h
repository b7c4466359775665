// Relationships as stored: the rows of MSysRelationships grouped by name (one row per column
// pair), each with its catalog row (Type 8) and the kind-02 logical indexes it put into the
// definitions of its two tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/jet_file.h"

namespace tabrook {

namespace relationattr {
constexpr int32_t Unique = 0x1;            // one-to-one
constexpr int32_t DontEnforce = 0x2;       // no referential integrity
constexpr int32_t Inherited = 0x4;
constexpr int32_t UpdateCascade = 0x100;
constexpr int32_t DeleteCascade = 0x1000;
constexpr int32_t LeftJoin = 0x01000000;
constexpr int32_t RightJoin = 0x02000000;
}  // namespace relationattr

struct RelationshipField {
    std::string column;         // in the referenced ("one") table
    std::string foreignColumn;  // in the table holding the foreign key
};

struct Relationship {
    std::string name;
    std::string table;         // referenced side (szReferencedObject)
    std::string foreignTable;  // foreign-key side (szObject)
    int32_t attributes = 0;
    std::vector<RelationshipField> fields;  // in icolumn order
    int32_t catalogId = 0;                  // its MSysObjects row; 0 when there is none
    // Logical numbers of its kind-02 indexes in the two tables' definitions; -1 when absent.
    int32_t referencedIndex = -1;
    int32_t foreignIndex = -1;

    bool enforced() const { return (attributes & relationattr::DontEnforce) == 0; }
    bool cascadeUpdates() const { return (attributes & relationattr::UpdateCascade) != 0; }
    bool cascadeDeletes() const { return (attributes & relationattr::DeleteCascade) != 0; }
};

// Every relationship of the file, in the order their first rows are stored. A file without
// MSysRelationships has none.
std::vector<Relationship> readRelationships(JetFile& file);

}  // namespace tabrook

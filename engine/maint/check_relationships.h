// The relationship part of the check: every enforced relationship of MSysRelationships names
// tables and fields that exist, and every foreign-key row (all its key fields filled) has its
// key in the referenced table.
#pragma once

#include <string>
#include <vector>

#include "engine/storage/jet_file.h"

namespace tabrook {

struct RelationshipProblem {
    std::string relationship;  // the name its MSysRelationships rows give
    std::string text;          // what is wrong: the table, field or key
};

// Every broken rule, in the order of the relationships' names.
std::vector<RelationshipProblem> relationshipProblems(JetFile& file);

// The problems as lines, each naming its relationship.
std::vector<std::string> checkRelationships(JetFile& file);

}  // namespace tabrook

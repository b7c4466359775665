// The relationship part of the check: every enforced relationship of MSysRelationships names
// tables and fields that exist, and every foreign-key row (all its key fields filled) has its
// key in the referenced table.
#pragma once

#include <string>
#include <vector>

#include "engine/storage/jet_file.h"

namespace tabrook {

// One line per broken rule, naming the relationship, the table and the key.
std::vector<std::string> checkRelationships(JetFile& file);

}  // namespace tabrook

// Referential integrity for the rows of user tables: a foreign key (all its columns non-null)
// needs its referenced row (3201); a referenced row with related rows cannot go or change its key
// (3200) unless the relationship cascades, in which case the related rows follow, recursively,
// in the same transaction. Every refusal is found before anything is written.
#pragma once

#include <memory>

#include "engine/storage/table_store.h"

namespace tabrook {

class JetFile;

constexpr int kRelatedRecordsExist = 3200;
constexpr int kRelatedRecordRequired = 3201;

// The rules of the enforced relationships of `file`, read again after every structure change.
std::unique_ptr<RowRules> makeRelationshipRules(JetFile& file);

}  // namespace tabrook

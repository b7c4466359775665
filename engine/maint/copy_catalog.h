// The part of a copied database beyond its tables' rows: the catalog rows of the copied tables
// (flags, dates, properties), the other objects (queries, relationships, documents) with their
// permissions, and the rows of MSysQueries and MSysRelationships.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/maint/copy_tables.h"

namespace tabrook {

// `tdefs` maps each copied table's tdef page in `source` to its page in `destination`. Runs as one
// transaction of the destination; in salvage mode what does not read is noted in `notes`.
void copyCatalogObjects(JetFile& source, JetFile& destination, const std::map<uint32_t, uint32_t>& tdefs,
                        CopyMode mode, std::vector<std::string>& notes);

}  // namespace tabrook

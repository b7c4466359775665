// Copying every user table of one open file into another: definitions, rows in scan order with
// their long values, auto-increment counters, then each index bulk-built over the copied rows.
// Shared by compaction (strict: any damage stops it) and repair (salvage: what reads is kept).
#pragma once

#include <string>
#include <vector>

#include "engine/storage/jet_file.h"

namespace tabrook {

enum class CopyMode {
    Strict,   // damage in the source is an error (3049)
    Salvage,  // rows that decode are kept, damaged values become Null, lost rows are counted
};

struct TableCopyReport {
    std::string table;
    size_t rowsCopied = 0;
    std::vector<std::string> notes;  // what was discarded or changed, one line each
};

// Copies the tables of `source` (read) into `destination` (a new database, written), in the
// source's catalog order: every table but the engine's own, application tables (MSys...) too.
// Each table is one transaction of the destination. Then the rest of the catalog follows (see
// copy_catalog.h). The reports name every table met.
std::vector<TableCopyReport> copyDatabase(JetFile& source, JetFile& destination, CopyMode mode);

// The live rows of table `def` of `file` in scan order, their values in descriptor order. Salvage:
// pages and values that do not read are noted and skipped (a value becomes Null).
std::vector<std::vector<Value>> readTableRows(JetFile& file, const TableDefinition& def, CopyMode mode,
                                              std::vector<std::string>& notes);

}  // namespace tabrook

// Repair: a closed database rebuilt from what still reads. Every row that decodes is kept (a value
// that does not becomes Null), indexes, maps and row counts are rebuilt, and what was lost is
// reported table by table. The original is kept as a backup beside the repaired file.
#pragma once

#include <string>
#include <vector>

#include "engine/maint/copy_tables.h"
#include "engine/storage/vfs.h"

namespace tabrook {

struct RepairReport {
    std::string backupPath;               // the original file's copy
    std::vector<TableCopyReport> tables;  // every user table met, in catalog order
    // One line for each table with rows kept, and one for each thing discarded or changed.
    std::vector<std::string> lines() const;
};

// Rebuilds the database at `path`: the repaired file is written under a new name beside it
// (created exclusively), the original copied to a backup (path + ".bak", or ".bak2", ...), then the
// repaired file renamed over `path`, so at any moment `path` is the old file or the repaired one.
// 3049 when not even the catalog reads; 3045 when the database is open.
RepairReport repairDatabase(Vfs& vfs, const std::string& path);

}  // namespace tabrook

// The main window's Repair Database and Compress Database, on the real file system and with the
// temporary file where the program keeps it. Remove All Records.. is in remove_all_records.cpp.
#include "engine/storage/vfs.h"
#include "maintenance/compaction_temp_file.h"
#include "maintenance/database_maintenance.h"
#include "shell/tbrk.h"

namespace tabrook {

void TBRK::Repair_Op_Click() {
    RepairDatabaseCommand(*this, posixVfs());
}

void TBRK::Compress_Op_Click() {
    CompressDatabaseCommand(*this, posixVfs(), CompactionTempPath);
}

}  // namespace tabrook

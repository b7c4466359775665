// MoveOverDatabase: a rename first; a refused rename (another file system) falls back to the copy.
#include "maintenance/move_over_database.h"

#include "engine/maint/replace_file.h"
#include "engine/value/engine_error.h"

namespace tabrook {

void MoveOverDatabase(Vfs& vfs, const std::string& compacted, const std::string& database) {
    bool moved = false;
    try {
        vfs.rename(compacted, database);
        moved = true;
    } catch (const EngineError&) {
        // Most often another file system; where the rename is refused for good, so is the copy.
    }
    if (moved) {
        vfs.syncFolder(folderOf(database));  // the new name survives a power loss
        return;
    }
    replaceFile(vfs, compacted, database);
    try {
        vfs.remove(compacted);
    } catch (const EngineError&) {
        // The database is replaced; a copy left behind only stops the next compaction, which says
        // so.
    }
}

}  // namespace tabrook

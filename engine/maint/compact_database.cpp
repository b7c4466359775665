// compactDatabase: a new database beside the destination, the user tables copied strictly (damage
// in the source stops it with 3049), then flushed and renamed to the destination; removed again if
// anything fails.
#include "engine/maint/compact_database.h"

#include "engine/maint/copy_tables.h"
#include "engine/maint/create_database.h"
#include "engine/storage/jet_file.h"
#include "engine/storage/journal.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

void removeQuietly(Vfs& vfs, const std::string& path) {
    try {
        if (vfs.exists(path)) vfs.remove(path);
    } catch (const EngineError&) {
        // the first error is the one to report
    }
}

}  // namespace

void compactDatabase(Vfs& vfs, const std::string& source, const std::string& destination) {
    if (vfs.exists(destination))
        throw EngineError(kFileExists,
                          "the file '" + destination + "' already exists; choose a new name");
    // Built under a name of its own beside the destination and given the destination's name only
    // when complete and flushed, so that a crash never leaves a partial file under that name.
    const std::string building = destination + ".compacting";
    removeQuietly(vfs, journalPathFor(building));  // left by an earlier compaction cut short
    removeQuietly(vfs, building);
    std::unique_ptr<JetFile> from = JetFile::open(vfs, source, true);
    createDatabase(vfs, building);
    try {
        {
            std::unique_ptr<JetFile> to = JetFile::open(vfs, building, false);
            copyDatabase(*from, *to, CopyMode::Strict);
        }
        vfs.open(building, OpenMode::ReadOnly)->sync();
        vfs.renameNoReplace(building, destination);
    } catch (...) {
        removeQuietly(vfs, building);
        removeQuietly(vfs, journalPathFor(building));
        throw;
    }
    vfs.syncFolder(folderOf(destination));
}

}  // namespace tabrook

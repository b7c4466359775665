// compactDatabase: a new database at the destination, the user tables copied strictly (damage in
// the source stops it with 3049), then the destination closed; removed again if anything fails.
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
        throw EngineError(kFileExists, "the file '" + destination + "' already exists; choose a new name");
    std::unique_ptr<JetFile> from = JetFile::open(vfs, source, true);
    createDatabase(vfs, destination);
    try {
        std::unique_ptr<JetFile> to = JetFile::open(vfs, destination, false);
        copyDatabase(*from, *to, CopyMode::Strict);
    } catch (...) {
        removeQuietly(vfs, destination);
        removeQuietly(vfs, journalPathFor(destination));
        throw;
    }
}

}  // namespace tabrook

// repairDatabase: salvage copy into "<path>.repairing" (the relationships its rows break relaxed),
// a byte copy of the original as the backup (flushed), then one rename of the repaired file over
// the original.
#include "engine/maint/repair_database.h"

#include <vector>

#include "engine/maint/create_database.h"
#include "engine/maint/repair_relationships.h"
#include "engine/maint/replace_file.h"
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

std::string freeBackupName(Vfs& vfs, const std::string& path) {
    std::string name = path + ".bak";
    for (int n = 2; vfs.exists(name); ++n) name = path + ".bak" + std::to_string(n);
    return name;
}

}  // namespace

std::vector<std::string> RepairReport::lines() const {
    std::vector<std::string> out;
    for (const TableCopyReport& table : tables) {
        out.push_back("table \"" + table.table + "\": " + std::to_string(table.rowsCopied) + " rows kept");
        for (const std::string& note : table.notes) out.push_back("table \"" + table.table + "\": " + note);
    }
    out.push_back("the original is kept as " + backupPath);
    return out;
}

RepairReport repairDatabase(Vfs& vfs, const std::string& path) {
    RepairReport report;
    const std::string repaired = path + ".repairing";
    {
        std::unique_ptr<JetFile> source = JetFile::open(vfs, path, true);
        createDatabase(vfs, repaired);
        try {
            std::unique_ptr<JetFile> target = JetFile::open(vfs, repaired, false);
            report.tables = copyDatabase(*source, *target, CopyMode::Salvage);
            relaxBrokenRelationships(*target, report.tables);
        } catch (...) {
            removeQuietly(vfs, repaired);
            removeQuietly(vfs, journalPathFor(repaired));
            throw;
        }
    }
    bool backupMade = false;
    try {
        report.backupPath = freeBackupName(vfs, path);
        copyFileExclusive(vfs, path, report.backupPath, backupMade);
        vfs.rename(repaired, path);
    } catch (...) {
        // The original is still in place: neither the repaired file nor a backup of it is kept.
        removeQuietly(vfs, repaired);
        if (backupMade) removeQuietly(vfs, report.backupPath);
        throw;
    }
    return report;
}

}  // namespace tabrook

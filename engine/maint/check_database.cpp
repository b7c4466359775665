// checkDatabase: opens the file read-only, runs the consistency walk, then checks each readable
// table's indexes (tree shape, maps, one entry per row) and the enforced relationships; damage met
// on the way is one more line.
#include "engine/maint/check_database.h"

#include "engine/maint/check_relationships.h"
#include "engine/storage/consistency.h"
#include "engine/storage/index_check.h"
#include "engine/storage/jet_file.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

void addAll(std::vector<std::string>& problems, std::vector<std::string> lines) {
    for (std::string& line : lines) problems.push_back(std::move(line));
}

void checkIndexes(JetFile& file, const CatalogEntry& entry, std::vector<std::string>& problems) {
    const TableDefinition* def = nullptr;
    try {
        def = &file.tableDefinition(entry.tdefPage(), entry.name);
    } catch (const EngineError&) {
        return;  // the consistency walk has reported the definition already
    }
    for (size_t i = 0; i < def->realIndexes.size(); ++i) {
        const std::string where = "table \"" + entry.name + "\" index " + std::to_string(i) + " (root page " +
                                  std::to_string(def->realIndexes[i].rootPage) + "): ";
        try {
            std::vector<std::string> tree = checkIndexTree(file.pager(), *def, i);
            const bool treeSound = tree.empty();
            addAll(problems, std::move(tree));
            // Entries are compared only when the tree can be walked.
            if (treeSound) addAll(problems, checkIndexEntries(file.pager(), *def, i, file.codePage()));
        } catch (const EngineError& e) {
            problems.push_back(where + e.text);
        }
    }
}

}  // namespace

std::vector<std::string> checkDatabase(Vfs& vfs, const std::string& path) {
    std::unique_ptr<JetFile> file;
    try {
        file = JetFile::open(vfs, path, true);
    } catch (const EngineError& e) {
        if (e.number != err::DamagedFile && e.number != err::NotJet3Database) throw;
        return {"the file cannot be opened: " + e.text};
    }
    std::vector<std::string> problems = checkConsistency(*file);
    for (const CatalogEntry& entry : file->catalog())
        if (entry.isTable()) checkIndexes(*file, entry, problems);
    addAll(problems, checkRelationships(*file));
    return problems;
}

}  // namespace tabrook

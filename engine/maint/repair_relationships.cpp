// relaxBrokenRelationships: each broken one is dropped with everything it made (rows, catalog
// row, indexes) and, when its tables and fields still exist, created again as not enforced, so
// the rows stay and the link between the tables is kept for the user to mend. Rows of one whose
// name does not read (so it cannot be found by name) are removed as they are.
#include "engine/maint/repair_relationships.h"

#include <map>
#include <set>
#include <string>

#include "engine/maint/check_relationships.h"
#include "engine/storage/catalog_rows.h"
#include "engine/storage/relationship_writer.h"
#include "engine/storage/relationships.h"
#include "engine/storage/table_scan.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

constexpr const char* kRelationships = "MSysRelationships";

std::vector<std::string>& notesFor(std::vector<TableCopyReport>& reports,
                                   const std::string& table) {
    for (TableCopyReport& report : reports)
        if (report.table == table) return report.notes;
    for (TableCopyReport& report : reports)
        if (report.table == kRelationships) return report.notes;
    reports.push_back({kRelationships, 0, {}});
    return reports.back().notes;
}

std::map<std::string, std::string> brokenRelationships(JetFile& file) {
    std::map<std::string, std::string> broken;  // name -> its first problem
    for (const RelationshipProblem& problem : relationshipProblems(file))
        broken.emplace(problem.relationship, problem.text);
    return broken;
}

// Removes the MSysRelationships rows whose name (Null read as "") is one of `names`.
void removeRows(JetFile& file, const std::set<std::string>& names) {
    const uint32_t page = engineTablePage(file, kRelationships);
    const TableDefinition& def = file.tableDefinition(page, kRelationships);
    int nameAt = -1;
    for (size_t i = 0; i < def.columns.size(); ++i)
        if (def.columns[i].name == "szRelationship") nameAt = int(i);
    if (nameAt < 0) return;
    file.change([&] {
        TableStore& store = file.catalogStore(page, kRelationships);
        for (RowId id : listTableRows(file.pager(), def)) {
            const Value name = store.read(id)[nameAt];
            if (names.count(name.kind() == Value::Kind::Text ? name.asText() : std::string()))
                store.remove(id);
        }
    });
}

}  // namespace

void relaxBrokenRelationships(JetFile& file, std::vector<TableCopyReport>& reports) {
    const std::map<std::string, std::string> broken = brokenRelationships(file);
    if (broken.empty()) return;
    for (const Relationship& r : readRelationships(file)) {
        const auto it = broken.find(r.name);
        // A name that does not read cannot be found again by name: its rows go below.
        if (it == broken.end() || !r.enforced() || r.name.empty()) continue;
        std::vector<std::string>& notes = notesFor(reports, r.foreignTable);
        const std::string what = "relationship \"" + r.name + "\" (" + it->second + ")";
        try {
            dropRelationship(file, r.name);
        } catch (const EngineError&) {
            continue;  // what it made does not read as it should: its rows go below
        }
        Relationship relaxed = r;
        relaxed.attributes |= relationattr::DontEnforce;
        relaxed.attributes &= ~(relationattr::UpdateCascade | relationattr::DeleteCascade);
        try {
            createRelationship(file, relaxed);
            notes.push_back(what + " is no longer enforced; every row was kept");
        } catch (const EngineError& e) {
            notes.push_back(what + " was dropped: " + e.text);
        }
    }
    std::set<std::string> left;
    for (const auto& [name, problem] : brokenRelationships(file)) {
        left.insert(name);
        notesFor(reports, kRelationships)
            .push_back("the rows of relationship \"" + name + "\" (" + problem + ") were dropped");
    }
    if (!left.empty()) removeRows(file, left);
}

}  // namespace tabrook

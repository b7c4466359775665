// relaxBrokenRelationships: each broken one is dropped with everything it made (rows, catalog
// row, indexes) and, when its tables and fields still exist, created again as not enforced, so
// the rows stay and the link between the tables is kept for the user to mend.
#include "engine/maint/repair_relationships.h"

#include <map>
#include <string>

#include "engine/maint/check_relationships.h"
#include "engine/storage/relationship_writer.h"
#include "engine/storage/relationships.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

std::vector<std::string>& notesFor(std::vector<TableCopyReport>& reports,
                                   const std::string& table) {
    for (TableCopyReport& report : reports)
        if (report.table == table) return report.notes;
    for (TableCopyReport& report : reports)
        if (report.table == "MSysRelationships") return report.notes;
    reports.push_back({"MSysRelationships", 0, {}});
    return reports.back().notes;
}

}  // namespace

void relaxBrokenRelationships(JetFile& file, std::vector<TableCopyReport>& reports) {
    std::map<std::string, std::string> broken;  // name -> its first problem
    for (const RelationshipProblem& problem : relationshipProblems(file))
        broken.emplace(problem.relationship, problem.text);
    if (broken.empty()) return;
    for (const Relationship& r : readRelationships(file)) {
        const auto it = broken.find(r.name);
        if (it == broken.end() || !r.enforced()) continue;
        std::vector<std::string>& notes = notesFor(reports, r.foreignTable);
        const std::string what = "relationship \"" + r.name + "\" (" + it->second + ")";
        dropRelationship(file, r.name);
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
}

}  // namespace tabrook

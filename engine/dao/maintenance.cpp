// DBEngine's maintenance of closed databases: compaction and repair, done by engine/maint.
#include "engine/dao/dao.h"
#include "engine/maint/compact_database.h"
#include "engine/maint/repair_database.h"

namespace tabrook {

void DBEngine::CompactDatabase(const std::string& source, const std::string& destination) {
    compactDatabase(posixVfs(), source, destination);
}

std::vector<std::string> DBEngine::RepairDatabase(const std::string& path) {
    return repairDatabase(posixVfs(), path).lines();
}

}  // namespace tabrook

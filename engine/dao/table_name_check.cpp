// TableDefs::CheckNewName: the name checks of creating a table, run without creating it, so a
// command that would create the table later can refuse the name before it changes anything.
#include "engine/dao/dao_state.h"
#include "engine/storage/catalog_rows.h"
#include "engine/storage/table_catalog_writer.h"

namespace tabrook {

void TableDefs::CheckNewName(const std::string& name) const {
    const JetFile& jet = db_->jet();
    checkTableName(name);
    jet.codePage().encode(name);
    for (const CatalogEntry& entry : jet.catalog())
        if (entry.parentId == kTablesContainerId &&
            sameObjectName(jet.codePage(), entry.name, name))
            throw EngineError(kTableExists,
                              "a table or query named '" + entry.name + "' already exists");
}

}  // namespace tabrook

// Fields::Delete: a field left out of a table definition not yet stored, or dropped from a
// stored table through the storage layer's column drop.
#include <algorithm>

#include "engine/dao/dao_state.h"
#include "engine/storage/column_drop.h"
#include "engine/storage/table_catalog_writer.h"

namespace tabrook {

// Without table_ the fields are a recordset's and are refused. A stored table goes through
// dropColumn; a new one has its list edited in memory, with the file left alone.
void Fields::Delete(const std::string& name) {
    constexpr int kInvalidOperation = 3219;
    constexpr int kTableInUse = 3211;
    if (!table_)
        throw EngineError(kInvalidOperation,
                          "fields cannot be deleted from the fields of a recordset");
    const auto db = table_->database.lock();
    if (!db)
        throw EngineError(3420, "the database of table \"" + table_->entry.name + "\" is closed");
    // The state can outlive its file, so this call still raises 3420 after Close.
    JetFile& jet = db->jet();
    if (!table_->isNew) {
        if (table_->hasOpenRecordset())
            throw EngineError(
                kTableInUse,
                "table \"" + table_->entry.name +
                    "\" is in use by an open recordset; close it before deleting field \"" + name +
                    "\"");
        dropColumn(jet, table_->entry.name, name);
        return;
    }
    FieldList& fields = *table_->newFields;
    const auto found =
        std::find_if(fields.begin(), fields.end(), [&](const std::shared_ptr<FieldState>& f) {
            return sameName(f->name, name, jet.codePage());
        });
    if (found == fields.end())
        throw EngineError(err::ItemNotFound,
                          "table \"" + table_->entry.name + "\" has no field \"" + name + "\"");
    // Index fields refer to their column by name, so removing a used field would leave the index
    // naming nothing. The check comes before the erase, and a refusal leaves the definition as it
    // was.
    for (const auto& index : table_->newIndexes)
        for (const IndexField& f : index->fields)
            if (sameName(f.name, (*found)->name, jet.codePage()))
                throw EngineError(kFieldInIndex, "field \"" + (*found)->name +
                                                     "\" is part of index \"" + index->name +
                                                     "\"; delete the index first");
    fields.erase(found);
    // Closes the gap in the positions: after B is deleted from A, B, C (0, 1, 2), C moves from 2
    // to 1.
    for (size_t i = 0; i < fields.size(); ++i) fields[i]->columnIndex = i;
}

}  // namespace tabrook

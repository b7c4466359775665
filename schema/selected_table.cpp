// SelectedTableDef and SelectedField.
#include "schema/selected_table.h"

#include "shell/app_state.h"
#include "shell/tbrk.h"

namespace tabrook {

// Turns the user's selection into live engine objects and throws if it has gone stale. The list
// row's ItemData is a position in TableDefs, trusted only while the table there still bears
// AppState.TableName; SelectedField builds on that check.
TableDef SelectedTableDef(const TBRK& form) {
    const int32_t position = form.List1.ItemData(form.List1.ListIndex());
    const TableDefs tables = AppState.Db->TableDefs();
    if (position < 0 || position >= tables.Count() || tables[position].Name() != AppState.TableName)
        throw EngineError(err::ItemNotFound, "the table list no longer shows table '" +
                                                 AppState.TableName +
                                                 "' where it was selected; select the table again");
    return tables[position];
}

Field SelectedField(const TBRK& form) {
    const Fields fields = SelectedTableDef(form).Fields();
    // FieldIndex is checked against the current field count, so a position left from a longer
    // table throws instead of indexing past the end.
    if (AppState.FieldIndex < 0 || AppState.FieldIndex >= fields.Count())
        throw EngineError(err::ItemNotFound, "table '" + AppState.TableName +
                                                 "' has no field at position " +
                                                 std::to_string(AppState.FieldIndex));
    return fields[AppState.FieldIndex];
}

}  // namespace tabrook

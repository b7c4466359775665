// FillTableList, ShowTableFields, ShowTableIndexes and FieldTypeName.
#include "shell/table_browser.h"

#include "shell/app_state.h"
#include "shell/tbrk.h"
#include "ui/colors.h"
#include "ui/message_box.h"

namespace tabrook {
namespace {

// A table with either of the two bits set is left out: attributes 2 give a non-zero result and are
// skipped, attributes 1 give 0 and are listed.
constexpr int32_t kSystemTableBits = static_cast<int32_t>(0x80000002u);

// The fixed rows go first, so that cutting the grid to one row never leaves a fixed row with
// nothing below it.
void resetIndexGrid(ui::Grid& grid) {
    grid.setFixedRows(0);
    grid.setRows(1);
}

const char* yesNo(bool flag) { return flag ? "Yes" : "No"; }

}  // namespace

void FillTableList(TBRK& form) {
    resetIndexGrid(form.Grid1);
    form.List2.Clear();
    form.List1.Clear();
    const TableDefs tables = AppState.Db->TableDefs();
    const int count = tables.Count();
    for (int i = 0; i < count; ++i) {
        const TableDef table = tables[i];
        if ((table.Attributes() & kSystemTableBits) != 0) continue;
        form.List1.AddItem(table.Name());
        // Stores the position among all definitions, not the list row. If position 0 is a system
        // table, the first item carries 1.
        form.List1.setItemData(form.List1.NewIndex(), i);
    }
}

// Without a selection the old contents stay. Fields are found through the item's position but
// indexes through AppState.TableName, so TableName must already name the selected table.
void ShowTableFields(TBRK& form) {
    const int selected = form.List1.ListIndex();
    if (selected < 0) return;
    form.List2.Clear();
    const TableDef table = AppState.Db->TableDefs()[form.List1.ItemData(selected)];
    const Fields fields = table.Fields();
    const int count = fields.Count();
    for (int i = 0; i < count; ++i) {
        const Field field = fields[i];
        // The shared MsgText serves as the line buffer, so any earlier message in it is lost.
        AppState.MsgText = field.Name() + "\t" + FieldTypeName(static_cast<int16_t>(field.Type())) + "\t" +
                           std::to_string(field.Size()) + "\t" + std::to_string(field.Attributes());
        form.List2.AddItem(AppState.MsgText);
    }
    ShowTableIndexes(form);
}

void ShowTableIndexes(TBRK& form) {
    ui::Grid& grid = form.Grid1;
    resetIndexGrid(grid);
    grid.setBackColor(ui::color::SystemGrayText);
    const Indexes indexes = AppState.Db->TableDefs()[AppState.TableName].Indexes();
    const int count = indexes.Count();
    for (int i = 0; i < count; ++i) {
        const Index index = indexes[i];
        grid.AddItem(index.Name() + "\t" + index.Fields() + "\t" + yesNo(index.Unique()) + "\t" +
                     yesNo(index.Primary()));
    }
    // The heads row alone makes one row, so a table without indexes keeps the grey background and
    // no fixed row. One index gives two rows.
    if (grid.Rows() > 1) {
        grid.setFixedRows(1);
        grid.setBackColor(ui::color::White);
    }
}

// These names are for display only. "True/False" and "Long Binary" differ from the catalogue's
// "Boolean" and "Binary", so TypeFromName would reject them.
std::string FieldTypeName(int16_t code) {
    switch (code) {
        case 1: return "True/False";
        case 2: return "Byte";
        case 3: return "Integer";
        case 4: return "Long Integer";
        case 5: return "Currency";
        case 6: return "Single";
        case 7: return "Double";
        case 8: return "Date/Time";
        case 10: return "Text";
        case 11: return "Long Binary";
        case 12: return "Memo";
        default:
            ui::MsgBox("Invalid Field Type passed!", ui::mb::Critical);
            return "";
    }
}

}  // namespace tabrook

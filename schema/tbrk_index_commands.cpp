// The main window's Remove Current Index: deletes the index named in the first cell of the
// index grid's selection start row, after a confirmation, and refills the grid.
#include "engine/dao/dao.h"
#include "shell/app_state.h"
#include "shell/error_trap.h"
#include "shell/table_browser.h"
#include "shell/tbrk.h"
#include "ui/message_box.h"

namespace tabrook {

void TBRK::RemoveIndex_Op_Click() {
    const std::string section = "remove index";
    Trap(section, [&] {
        Grid1.setRow(Grid1.SelStartRow());
        Grid1.setCol(0);
    });
    std::string name;
    if (!Trap(section, [&] { name = Grid1.Text(); }) || name.empty()) return;
    AppState.MsgAnswer = 0;
    Trap(section, [&] {
        AppState.MsgAnswer = static_cast<int16_t>(
            ui::MsgBox("Delete " + name + " index ?", ui::mb::Question + ui::mb::YesNo));
    });
    if (AppState.MsgAnswer != ui::mb::Yes) return;
    Trap(section,
         [&] { AppState.Db->TableDefs()[AppState.TableName].Indexes().Delete(Grid1.Text()); });
    Trap(section, [&] { ShowTableIndexes(*this); });
}

}  // namespace tabrook

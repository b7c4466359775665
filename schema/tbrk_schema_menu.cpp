// The main window's structure commands that open a dialog: Add New Table.. and Add New Field..
// (AddFld), Modify Field.. (ModFld) and Add New Index (AddIdx), each refreshing the lists after.
#include "schema/add_fld.h"
#include "schema/add_idx.h"
#include "schema/mod_fld.h"
#include "shell/app_state.h"
#include "shell/error_trap.h"
#include "shell/table_browser.h"
#include "shell/tbrk.h"
#include "ui/message_box.h"

namespace tabrook {

void TBRK::NewTable_Op_Click() {
    const std::string section = "new table";
    std::string name;
    Trap(section, [&] { name = ui::InputBox("Enter name of new table..", "Add New Table"); });
    if (name.empty()) return;
    Trap(section, [&] { AppState.FormArgs = {"NEWTABLE", name}; });
    Trap(section, [&] {
        AddFld dialog;
        dialog.ShowModal();
    });
    Trap(section, [&] { FillTableList(*this); });
    Trap(section, [&] { AppState.FormArgs = {"", ""}; });
}

void TBRK::AddField_Op_Click() {
    const std::string section = "add field";
    Trap(section, [&] { AppState.FormArgs[0] = "NEWFIELD"; });
    Trap(section, [&] {
        AddFld dialog;
        dialog.ShowModal();
    });
    Trap(section, [&] { ShowTableFields(*this); });
    Trap(section, [&] { AppState.FormArgs[0] = ""; });
}

void TBRK::Modify_Op_Click() {
    const std::string section = "modify";
    Trap(section, [&] {
        ModFld dialog(*this);
        dialog.ShowModal();
    });
    Trap(section, [&] { FillTableList(*this); });
}

void TBRK::AddIndex_Op_Click() {
    const std::string section = "add index";
    Trap(section, [&] {
        AddIdx dialog(*this);
        dialog.ShowModal();
    });
    Trap(section, [&] { ShowTableIndexes(*this); });
}

}  // namespace tabrook

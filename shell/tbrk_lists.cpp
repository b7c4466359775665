// TBRK's list clicks: a table selects it and shows its fields and indexes; a field selects it.
#include "shell/app_state.h"
#include "shell/error_trap.h"
#include "shell/table_browser.h"
#include "shell/tbrk.h"

namespace tabrook {

void TBRK::List1_Click() {
    const std::string section = "list1";
    bool selected = true;
    Trap(section, [&] { selected = List1.ListIndex() >= 0; });
    if (!selected) return;
    Trap(section, [&] { AppState.TableName = List1.List(List1.ListIndex()); });
    Trap(section, [&] {
        TableMenu.setEnabled(true);
        RecordMenu.setEnabled(true);
        Remove_Op.setEnabled(false);
    });
    Trap(section, [&] { ShowTableFields(*this); });
}

void TBRK::List2_Click() {
    const std::string section = "list2";
    Trap(section, [&] { Remove_Op.setEnabled(true); });
    Trap(section, [&] { AppState.FieldIndex = static_cast<int16_t>(List2.ListIndex()); });
}

}  // namespace tabrook

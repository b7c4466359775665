// tbrksql's window events and small buttons: load, paint, the Escape key, the enabling of the two
// action buttons as the text is typed, Clear, Exit and Close Recordset.
#include "shell/centre_form.h"
#include "shell/error_trap.h"
#include "shell/outlines.h"
#include "sqlconsole/tbrksql.h"

namespace tabrook {

void tbrksql::Form_Load() {
    const std::string section = "form load";
    Trap(section, [&] { CentreForm(*this, 0); });
    Trap(section, [&] { sqlText.setText(""); });
}

void tbrksql::Form_Paint() {
    PaintOutlines(*this, 1);
}

// Nothing but an empty text disables them: a text of blanks enables both.
void tbrksql::sqlText_KeyUp() {
    Trap("key up - sql text", [&] {
        const bool any = !sqlText.Text().empty();
        btnReturn.setEnabled(any);
        btnExecute.setEnabled(any);
    });
}

void tbrksql::btnClear_Click() {
    const std::string section = "clear";
    Trap(section, [&] { sqlText.setText(""); });
    Trap(section, [&] { btnReturn.setEnabled(false); });
    Trap(section, [&] { btnExecute.setEnabled(false); });
}

void tbrksql::btnExit_Click() {
    Trap("exit", [&] { Unload(); });
}

// The database is not touched: the recordset was closed when the grid was filled.
void tbrksql::btnClose_Click() {
    const std::string section = "close";
    Trap(section, [&] { Grid1.setFixedRows(0); });
    Trap(section, [&] { Grid1.setRows(1); });
    Trap(section, [&] { Grid1.setCols(2); });
    Trap(section, [&] { btnClose.setVisible(false); });
    Trap(section, [&] { Grid1.setVisible(false); });
}

void tbrksql::Form_KeyDown(int& keyCode) {
    constexpr int kEscape = 27;
    if (keyCode != kEscape || !btnClose.Visible() || !btnClose.Enabled()) return;
    keyCode = 0;
    btnClose_Click();
}

void tbrksql::showWorking() {
    cWorking.setVisible(true);
    cWorking.Refresh();
}

}  // namespace tabrook

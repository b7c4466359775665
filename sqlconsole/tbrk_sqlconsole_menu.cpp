// The main window's SQL Form command: opens the SQL console modally, then rebuilds the table list,
// because statements run there may have created, dropped or renamed tables.
#include "shell/error_trap.h"
#include "shell/table_browser.h"
#include "shell/tbrk.h"
#include "sqlconsole/tbrksql.h"

namespace tabrook {

void TBRK::sql_Op_Click() {
    Trap("sql form", [&] {
        tbrksql console;
        console.ShowModal();
    });
    Trap("sql form", [&] { FillTableList(*this); });
}

}  // namespace tabrook

// Execute SQL: the whole text run on Db as typed, inside a transaction on Ws; committed, or rolled
// back on any error (a SELECT among them), with a message either way.
#include "shell/app_state.h"
#include "shell/error_trap.h"
#include "shell/show_error.h"
#include "sqlconsole/tbrksql.h"
#include "ui/message_box.h"

namespace tabrook {

// Stops at the first error: the error box, the rollback, the rollback message.
void tbrksql::btnExecute_Click() {
    try {
        showWorking();
        AppState.Ws->BeginTrans();
        AppState.Db->Execute(sqlText.Text());
        AppState.Ws->CommitTrans();
        cWorking.setVisible(false);
        ui::MsgBox("Transactions have been commited!", ui::mb::Information);
        return;
    } catch (const std::exception&) {
        RecordCurrentException();
    }
    ShowError("execute");
    try {
        AppState.Ws->Rollback();
    } catch (const std::exception&) {
        // No transaction was begun, or the failed commit already ended it.
    }
    cWorking.setVisible(false);
    ui::MsgBox("Transactions have been rolled back!", ui::mb::Information);
}

}  // namespace tabrook

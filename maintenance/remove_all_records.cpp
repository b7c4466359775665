// Remove All Records..: every record of the selected table deleted by one SQL statement inside a
// transaction on Ws, rolled back when anything fails. A name the brackets cannot hold is refused.
#include "maintenance/remove_all_records.h"

#include "engine/dao/dao.h"
#include "shell/app_state.h"
#include "shell/error_trap.h"
#include "shell/show_error.h"
#include "shell/tbrk.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/text_case.h"

namespace tabrook {

std::string RemoveAllStatement(const std::string& tableName) {
    if (tableName.find(']') != std::string::npos)
        throw EngineError(3125, "the table name \"" + tableName +
                                    "\" holds \"]\", which a name in brackets cannot hold");
    return "delete * from [" + tableName + "] ";
}

// Stops at the first error: the error box, then (once confirmed) the rollback message and the
// rollback itself; the pointer is put back on every way out.
void TBRK::RemoveAll_Op_Click() {
    bool confirmed = false;
    try {
        if (AppState.TableName.empty()) {
            ui::MsgBox("No Table Selected", ui::mb::Exclamation);
            return;
        }
        const std::string statement = RemoveAllStatement(AppState.TableName);
        AppState.MsgText = "Remove all records from " + ui::UCase(AppState.TableName) + " table ?";
        if (ui::MsgBox(AppState.MsgText, ui::mb::YesNo + ui::mb::Question) != ui::mb::Yes) return;
        confirmed = true;
        ui::Screen::setMousePointer(ui::pointer::Hourglass);
        AppState.Ws->BeginTrans();
        AppState.Db->Execute(statement);
        AppState.Ws->CommitTrans();
        ui::Screen::setMousePointer(ui::pointer::Default);
        ui::MsgBox("Table Emptied !", ui::mb::Information);
        return;
    } catch (const std::exception&) {
        RecordCurrentException();
    }
    ShowError("remove all");
    if (confirmed) {
        ui::MsgBox("Rolling back changes...", ui::mb::Information, "Transaction failed");
        try {
            AppState.Ws->Rollback();
        } catch (const std::exception&) {
            // No transaction was begun, or it already ended with the failed commit.
        }
    }
    ui::Screen::setMousePointer(ui::pointer::Default);
}

}  // namespace tabrook

// TBRK's Database menu commands: Open Database, Close Database, About and Exit Program.
#include <filesystem>

#include "shell/app_state.h"
#include "shell/error_trap.h"
#include "shell/start_folder.h"
#include "shell/table_browser.h"
#include "shell/tbrk.h"
#include "ui/files.h"
#include "ui/message_box.h"
#include "ui/toolkit_error.h"

namespace tabrook {
namespace {
constexpr const char* kNone = "[ None ]";
}

// Stops at the first error: the box is shown and the command ends. Cancelling the dialog or
// choosing a path with no file ends it silently, with no database open.
void TBRK::Open_Op_Click() {
    Trap("open database", [&] {
        if (!AppState.DbTitle.empty()) AppState.Db->Close();
        disableDatabaseItems();
        cDbName.setCaption(kNone);
        AppState.DbPath.clear();
        AppState.DbTitle.clear();
        AppState.TableName.clear();
        AppState.FieldIndex = -1;
        clearLists();

        CMDialog1.DialogTitle = "Open Database";
        CMDialog1.DefaultExt = "mdb";
        CMDialog1.Filter = "Databases (*.mdb)|*.mdb";
        CMDialog1.FilterIndex = 1;
        CMDialog1.InitDir = OpenDialogFolder();
        try {
            CMDialog1.ShowOpen();
        } catch (const ui::ToolkitError& e) {
            if (e.number == ui::uierr::CancelSelected) return;
            throw;
        }
        if (!ui::FileExists(CMDialog1.FileName)) return;

        AppState.Ws = DBEngine::instance().Workspaces(0);
        AppState.Db = AppState.Ws->OpenDatabase(CMDialog1.FileName, true, false);
        const std::string title = std::filesystem::path(CMDialog1.FileName).filename().string();
        cDbName.setCaption(title);
        AppState.DbPath = CMDialog1.FileName;
        AppState.DbTitle = title;
        sql_Op.setEnabled(true);
        Close_Op.setEnabled(true);
        Print_Op.setEnabled(true);
        NewTable_Op.setEnabled(true);
        FillTableList(*this);
    });
}

// Every step is trapped on its own, so the clearing always completes.
void TBRK::Close_Op_Click() {
    const std::string section = "n/a";
    Trap(section, [&] {
        if (!AppState.DbTitle.empty()) AppState.Db->Close();
    });
    Trap(section, [&] {
        Print_Op.setEnabled(false);
        Close_Op.setEnabled(false);
        cDbName.setCaption(kNone);
    });
    Trap(section, [&] {
        AppState.DbPath.clear();
        AppState.DbTitle.clear();
        AppState.TableName.clear();
        AppState.FieldIndex = -1;
    });
    Trap(section, [&] { clearLists(); });
    Trap(section, [&] {
        sql_Op.setEnabled(false);
        TableMenu.setEnabled(false);
        RecordMenu.setEnabled(false);
        NewTable_Op.setEnabled(false);
    });
}

void TBRK::About_Op_Click() {
    Trap("n/a", [&] {
        ui::MsgBox("Tabrook 4.0\r\n"
                   "A utility for Jet 3 database files: browse, change structure, edit, query, "
                   "repair and compact.\r\n"
                   "(c) 2024 The Tabrook developers",
                   ui::mb::Information, "About Tabrook");
    });
}

void TBRK::Exit_Op_Click() {
    Trap("unload form", [&] { Unload(); });
}

}  // namespace tabrook

// The main window's table commands without a dialog: Remove Field and Rename Table (table
// rebuilds in plain mode) and Delete Table. A rebuild that changed the database rebuilds the
// table list on every way out, since the list's items carry table positions.
#include <algorithm>
#include <cctype>

#include "engine/dao/dao.h"
#include "schema/rebuild_table.h"
#include "schema/selected_table.h"
#include "shell/app_state.h"
#include "shell/error_trap.h"
#include "shell/outlines.h"
#include "shell/show_error.h"
#include "shell/table_browser.h"
#include "shell/tbrk.h"
#include "ui/message_box.h"
#include "ui/screen.h"

namespace tabrook {
namespace {

// Works byte by byte. The lambda takes unsigned char because passing a negative char to
// std::toupper is undefined behaviour.
std::string upperCased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    return text;
}

bool sameName(const std::string& a, const std::string& b) {
    return upperCased(a) == upperCased(b);
}

// The Refresh draws the panel at once, before the rebuild that follows keeps the handler busy.
void showWorking(TBRK& form) {
    ui::Screen::setMousePointer(ui::pointer::Hourglass);
    form.cWorking.setVisible(true);
    form.cWorking.Refresh();
}

void hideWorking(TBRK& form) {
    form.cWorking.setVisible(false);
    ui::Screen::setMousePointer(ui::pointer::Default);
}

// Refuses a final name before pass 1 deletes anything: the engine's name rules, the existing
// tables (system ones included) and the intermediate table's own name.
void checkFinalName(const std::string& name) {
    // Compared without regard to case, so a different spelling of the intermediate name is refused
    // too. The throw lands in the caller's catch and is shown like an engine error.
    if (sameName(name, kTempDest))
        throw EngineError(
            3010,
            "'" + name + "' is the name of the table a rebuild goes through; choose another name");
    AppState.Db->TableDefs().CheckNewName(name);
}

}  // namespace

// A declined confirmation or a finished rebuild (-1) returns from inside the try. An exception or
// any other result falls through to the tail, which reports, hides the panel and refills the list
// if needed.
void TBRK::Remove_Op_Click() {
    const std::string section = "remove field";
    // Declared outside the try so that the tail can still read how far the rebuild got after an
    // exception.
    RebuildProgress progress;
    try {
        // Raises before the confirmation when no valid table or field is selected, so nothing has
        // been changed by then.
        const std::string fieldName = SelectedField(*this).Name();
        AppState.MsgText = "Table selected  - " + AppState.TableName + "\r\nField selected  - " +
                           upperCased(fieldName) + "\r\n\r\nConfirm removal of this field!";
        AppState.MsgAnswer = static_cast<int16_t>(
            ui::MsgBox(AppState.MsgText, ui::mb::Exclamation + ui::mb::YesNo, "Remove Field"));
        if (AppState.MsgAnswer != ui::mb::Yes) {
            Remove_Op.setEnabled(false);
            return;
        }
        showWorking(*this);
        // Source and final name are the same, so the table keeps its name.
        if (RebuildTable(AppState.TableName, AppState.TableName, RebuildMode::Plain, true,
                         FieldChange{}, progress) == -1) {
            ui::MsgBox("Removal completed..", ui::mb::Information);
            hideWorking(*this);
            FillTableList(*this);
            Remove_Op.setEnabled(false);
            return;
        }
    } catch (const std::exception&) {
        RecordCurrentException();
        ShowError(section);
    }
    Trap(section, [&] { ReportRowsInTempDest(AppState.TableName, progress); });
    Trap(section, [&] {
        Remove_Op.setEnabled(false);
        hideWorking(*this);
    });
    // Skipped when nothing was changed, because the positions held by the list items are then
    // still right.
    if (progress.changed) Trap(section, [&] { FillTableList(*this); });
}

void TBRK::RenTable_Op_Click() {
    const std::string section = "n/a";
    // Called only for its check. A missing or outdated selection ends the command before a name is
    // asked for.
    if (!Trap(section, [&] { SelectedTableDef(*this); })) return;
    RebuildProgress progress;
    try {
        AppState.MsgText =
            "Table selected  - " + AppState.TableName + "\r\nEnter new name for this table.";
        std::string name;
        // Repeats until the answer is empty or not in List1. The search ignores case, so changing
        // "orders" to "Orders" counts as a duplicate. List1 leaves out system tables, whose names
        // checkFinalName refuses later.
        for (;;) {
            name = ui::InputBox(AppState.MsgText, "Rename Table", "");
            if (name.empty()) return;
            if (FindListItem(List1, name) < 0) break;
            ui::MsgBox("Duplicate name... please try again.", ui::mb::Critical);
        }
        // Shown before the name check, so a refused name must pass through the tail below to have
        // the panel and pointer reset.
        showWorking(*this);
        checkFinalName(name);
        if (RebuildTable(AppState.TableName, name, RebuildMode::Plain, false, FieldChange{},
                         progress) == -1) {
            ui::MsgBox("Modification completed..", ui::mb::Information);
            cWorking.setVisible(false);
            FillTableList(*this);
            ui::Screen::setMousePointer(ui::pointer::Default);
            return;
        }
    } catch (const std::exception&) {
        RecordCurrentException();
        ShowError(section);
    }
    Trap(section, [&] { ReportRowsInTempDest(AppState.TableName, progress); });
    Trap(section, [&] { hideWorking(*this); });
    if (progress.changed) Trap(section, [&] { FillTableList(*this); });
}

void TBRK::DelTable_Op_Click() {
    const std::string section = "delete table";
    Trap(section, [&] {
        AppState.MsgText =
            "Table selected  - " + AppState.TableName + "\r\n\r\nDelete Table.. are you sure?";
    });
    // MsgAnswer is shared by all commands. Without this reset, a failing message box would leave
    // an earlier Yes in place and the table would be deleted unasked.
    AppState.MsgAnswer = 0;
    Trap(section, [&] {
        AppState.MsgAnswer = static_cast<int16_t>(
            ui::MsgBox(AppState.MsgText, ui::mb::Exclamation + ui::mb::YesNo, "Delete Table"));
    });
    if (AppState.MsgAnswer != ui::mb::Yes) return;
    // The steps from here on are trapped separately, so a failed delete still refills the list and
    // restores the pointer.
    Trap(section, [&] { ui::Screen::setMousePointer(ui::pointer::Hourglass); });
    Trap(section, [&] { AppState.Db->TableDefs().Delete(AppState.TableName); });
    Trap(section, [&] { FillTableList(*this); });
    Trap(section, [&] { ui::Screen::setMousePointer(ui::pointer::Default); });
}

}  // namespace tabrook

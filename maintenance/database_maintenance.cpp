// Repair and Compress Database: confirmation, the closed file checked for other users, the
// engine's repair or compaction, the database opened again; their own failure boxes.
#include "maintenance/database_maintenance.h"

#include <filesystem>

#include "engine/dao/dao.h"
#include "engine/maint/compact_database.h"
#include "engine/maint/repair_database.h"
#include "maintenance/move_over_database.h"
#include "shell/app_state.h"
#include "shell/error_trap.h"
#include "shell/tbrk.h"
#include "ui/message_box.h"
#include "ui/screen.h"

namespace tabrook {
namespace {

constexpr const char* kCrLf = "\r\n";
constexpr int kConfirmStyle = ui::mb::YesNo + ui::mb::Question + ui::mb::DefaultButton2;  // 292

std::string joinLines(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* line : lines) {
        if (!out.empty()) out += kCrLf;
        out += line;
    }
    return out;
}

void showWorking(TBRK& form) {
    ui::Screen::setMousePointer(ui::pointer::Hourglass);
    form.cWorking.setVisible(true);
    form.cWorking.Refresh();
}

// Step 4 of both: the database closed, then opened exclusively and closed again, which fails
// while any other program has the file open.
void closeAndCheckExclusive() {
    AppState.Db->Close();
    DBEngine::instance().OpenDatabase(AppState.DbPath, true, false).Close();
}

void removeQuietly(Vfs& vfs, const std::string& path) {
    try {
        if (vfs.exists(path)) vfs.remove(path);
    } catch (const std::exception&) {
        // the first error is the one to report
    }
}

// The engine makes the copy under another name and renames it into place; a name already taken,
// even by a link that points nowhere, stops the compaction here (3204), as a leftover file does.
void refuseTakenName(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found)
        throw EngineError(3204,
                          "the file '" + path + "' already exists; remove it and compact again");
}

void reopen() {
    AppState.Db = DBEngine::instance().OpenDatabase(AppState.DbPath, true, false);
}

// What the repair discarded or changed, table by table; empty when it found nothing wrong.
std::string repairFindings(const RepairReport& report) {
    std::string out;
    for (const TableCopyReport& table : report.tables) {
        if (table.notes.empty()) continue;
        out += std::string(kCrLf) + "Table " + table.table + " (" +
               std::to_string(table.rowsCopied) + " records kept):";
        for (const std::string& note : table.notes) out += std::string(kCrLf) + "   " + note;
    }
    if (out.empty()) return out;
    return "The repair discarded or changed the following:" + out + kCrLf + kCrLf +
           "The database as it was before is kept as " + report.backupPath;
}

}  // namespace

std::string RepairConfirmation() {
    return joinLines({"This function will attempt to repair a damaged",
                      "database, it should not be used casually.", "",
                      "Any damaged sections will  be discarded", "during this operation.", "",
                      "ARE YOU SURE YOU WISH TO CONTINUE ?"});
}

std::string RepairFailure() {
    return joinLines({"Database, Must be opened exclusively.", "All other stations must exit!"});
}

std::string CompressConfirmation() {
    return joinLines(
        {"This function compacts the information stored", "and speeds up data access.",
         "Only use this function periodically.", "If the database is large, it takes some time.",
         "Beware...", "1. DON'T    re-start computer during compact.",
         "2. ONLY YOU can use system during compact.",
         "3. CHECK    diskspace is more than database.", "", "DO YOU WISH TO COMPACT ?"});
}

std::string CompressFailure(int number, const std::string& text) {
    return "Error " + std::to_string(number) + " " + text +
           "Problem compressing. database not open" + kCrLf +
           "exclusively, or temporary file error.";
}

// Any error from the confirmation on ends the command: pointer normal, the failure box,
// cWorking hidden; the database is not opened again.
void RepairDatabaseCommand(TBRK& form, Vfs& vfs) {
    try {
        AppState.MsgText = RepairConfirmation();
        AppState.MsgAnswer =
            static_cast<int16_t>(ui::MsgBox(AppState.MsgText, kConfirmStyle, "Repair Database"));
        if (AppState.MsgAnswer != ui::mb::Yes) return;
        showWorking(form);
        closeAndCheckExclusive();
        const RepairReport report = repairDatabase(vfs, AppState.DbPath);
        reopen();
        form.cWorking.setVisible(false);
        ui::Screen::setMousePointer(ui::pointer::Default);
        const std::string findings = repairFindings(report);
        if (!findings.empty()) ui::MsgBox(findings, ui::mb::Information, "Repair Database");
    } catch (const std::exception&) {
        RecordCurrentException();
        ui::Screen::setMousePointer(ui::pointer::Default);
        AppState.MsgText = RepairFailure();
        ui::MsgBox(AppState.MsgText, ui::mb::Information);
        form.cWorking.setVisible(false);
    }
}

// A compacted copy that could not replace the database is removed, so it does not stop the next
// compaction; an empty one, or a file that was there before, is left alone.
void CompressDatabaseCommand(TBRK& form, Vfs& vfs, const std::function<std::string()>& tempPathOf) {
    bool replacing = false;
    std::string tempPath;
    try {
        AppState.MsgText = CompressConfirmation();
        AppState.MsgAnswer =
            static_cast<int16_t>(ui::MsgBox(AppState.MsgText, kConfirmStyle, "Compact Database"));
        if (AppState.MsgAnswer != ui::mb::Yes) return;
        showWorking(form);
        closeAndCheckExclusive();
        tempPath = tempPathOf();
        refuseTakenName(tempPath);
        compactDatabase(vfs, AppState.DbPath, tempPath);
        // An empty copy stays where it is and the database is left untouched.
        if (vfs.open(tempPath, OpenMode::ReadOnly)->size() > 0) {
            replacing = true;
            MoveOverDatabase(vfs, tempPath, AppState.DbPath);
            replacing = false;
        }
        reopen();
        ui::Screen::setMousePointer(ui::pointer::Default);
        form.cWorking.setVisible(false);
    } catch (const std::exception&) {
        RecordCurrentException();
        if (replacing) removeQuietly(vfs, tempPath);
        ui::Screen::setMousePointer(ui::pointer::Default);
        AppState.MsgText = CompressFailure(Err().Number, Err().Description);
        ui::MsgBox(AppState.MsgText, ui::mb::Information);
        form.cWorking.setVisible(false);
    }
}

}  // namespace tabrook

// CommonDialog through the installed prompter.
#include "ui/file_dialog.h"

#include <filesystem>

#include "ui/prompter.h"
#include "ui/toolkit_error.h"

namespace tabrook::ui {

// Passes the dialog's fields to the installed prompter and stores the chosen path back; a cancel
// throws before FileName or FileTitle changes.
void CommonDialog::ShowOpen() {
    const auto chosen = prompter().openFile({DialogTitle, DefaultExt, Filter, FilterIndex, InitDir, FileName});
    if (!chosen) throw ToolkitError(uierr::CancelSelected, "Cancel was selected.");
    std::filesystem::path path(*chosen);
    // "notes" with DefaultExt "mdb" becomes "notes.mdb", unless something named plain "notes"
    // exists.
    if (!path.has_extension() && !DefaultExt.empty() && !std::filesystem::exists(path))
        path += "." + DefaultExt;
    FileName = path.string();
    FileTitle = path.filename().string();
}

}  // namespace tabrook::ui

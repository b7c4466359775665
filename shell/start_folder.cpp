// OpenDialogFolder: found from the program's own folder only (no settings, no environment).
#include "shell/start_folder.h"

#include <filesystem>

#include "ui/files.h"
#include "ui/screen.h"

namespace tabrook {

std::string OpenDialogFolder(const std::string& programFolder) {
    std::filesystem::path folder = programFolder.empty() ? ui::AppPath() : programFolder;
    for (int up = 0; up < 3 && !folder.empty(); ++up, folder = folder.parent_path()) {
        std::error_code ec;
        if (std::filesystem::is_directory(folder / "samples", ec)) return (folder / "samples").string();
        if (folder == folder.parent_path()) break;
    }
    return ui::HomeFolder();
}

}  // namespace tabrook

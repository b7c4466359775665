// CompactionTempPath: the program's folder when writable, else the per-user data folder.
#include "maintenance/compaction_temp_file.h"

#include "ui/screen.h"
#include "ui/user_folders.h"

namespace tabrook {

std::string CompactionTempPath() {
    std::string folder = ui::AppPath();
    if (!ui::FolderIsWritable(folder)) folder = ui::UserDataFolder();
    return folder + "/" + kCompactionTempName;
}

}  // namespace tabrook

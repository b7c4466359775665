// UserDataFolder over QStandardPaths; FolderIsWritable asks the system with access(2).
#include "ui/user_folders.h"

#include <unistd.h>

#include <QDir>
#include <QStandardPaths>

#include "ui/toolkit_error.h"

namespace tabrook::ui {

std::string UserDataFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // Qt returns an empty path when it can't determine a location; the fallback lies under the
    // home folder.
    if (folder.isEmpty()) folder = QDir::homePath() + "/.local/share/tabrook";
    // mkpath also creates missing parents and succeeds if the folder already exists, so repeated
    // calls are harmless.
    if (!QDir().mkpath(folder))
        throw ToolkitError(uierr::PathFileAccess,
                           "Path/File access error: " + folder.toStdString());
    return folder.toStdString();
}

bool FolderIsWritable(const std::string& folder) {
    // Adding an entry to a directory needs search permission (X_OK) as well as write permission.
    return !folder.empty() && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace tabrook::ui

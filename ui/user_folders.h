// Folders for the program's own files: the platform's per-user data folder, and whether a folder
// may be written to (an installed program's folder usually may not).
#pragma once

#include <string>

namespace tabrook::ui {

// The per-user data folder of this program, created when missing; raises ToolkitError 75 when it
// cannot be made.
std::string UserDataFolder();
// Whether a file could be created in `folder`.
bool FolderIsWritable(const std::string& folder);

}  // namespace tabrook::ui

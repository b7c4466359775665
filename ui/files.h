// File services: whether a path exists, a file's length, deleting and renaming a file, the
// user's home folder.
// Failures raise ToolkitError: 53 file not found, 58 file already exists, 75 access error.
#pragma once

#include <cstdint>
#include <string>

namespace tabrook::ui {

bool FileExists(const std::string& path);
int64_t FileLen(const std::string& path);
void Kill(const std::string& path);
void Name(const std::string& oldPath, const std::string& newPath);
// The user's home folder.
std::string HomeFolder();

}  // namespace tabrook::ui

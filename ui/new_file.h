// Creating a file that did not exist: opened exclusively (O_EXCL, so never through a link and
// never over another file) under the first free name "base.ext", "base (2).ext", ...
#pragma once

#include <string>

namespace tabrook::ui {

struct NewFile {
    int fd = -1;  // open for writing; the caller owns it
    std::string path;
};

// Raises ToolkitError 75 when the folder cannot take a new file.
NewFile CreateNewFile(const std::string& folder, const std::string& base, const std::string& ext);

}  // namespace tabrook::ui

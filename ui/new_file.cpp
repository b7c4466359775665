// Exclusive creation of a file under a free name.
#include "ui/new_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "ui/toolkit_error.h"

namespace tabrook::ui {

NewFile CreateNewFile(const std::string& folder, const std::string& base, const std::string& ext) {
    for (int n = 1; n < 10000; ++n) {
        const std::string name = n == 1 ? base : base + " (" + std::to_string(n) + ")";
        const std::string path = folder + "/" + name + ext;
        // O_EXCL with O_CREAT fails on any existing name, a dangling link included.
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) return {fd, path};
        if (errno != EEXIST)
            throw ToolkitError(uierr::PathFileAccess,
                               "Cannot create \"" + path + "\": " + std::strerror(errno));
    }
    throw ToolkitError(uierr::PathFileAccess,
                       "No free file name for \"" + base + ext + "\" in " + folder);
}

}  // namespace tabrook::ui

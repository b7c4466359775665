// Temporary files: mkostemp in the temporary folder, unlinked before the stream is handed out.
#include "engine/storage/temporary_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace tabrook {

// Creates scratch streams that need no cleanup by name: the file loses its name while its
// descriptor is open, so the system frees the storage once the stream is closed or the process
// ends.
std::string temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? std::string(folder) : std::string("/tmp");
}

std::FILE* openTemporaryStream() {
    const std::string pattern = temporaryFolder() + "/tabrook-temp-XXXXXX";
    // mkostemp replaces the X characters in place, so it needs a writable, zero-terminated copy.
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    ::unlink(path.data());
    std::FILE* stream = ::fdopen(fd, "w+b");
    if (!stream) {
        // close may change errno, so fdopen's code is kept for the caller.
        const int code = errno;
        ::close(fd);
        errno = code;
    }
    return stream;
}

}  // namespace tabrook

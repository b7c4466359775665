// File services over std::filesystem.
#include "ui/files.h"

#include <QDir>
#include <filesystem>
#include <system_error>

#include "ui/toolkit_error.h"

namespace fs = std::filesystem;

namespace tabrook::ui {
namespace {
// Answers file questions and changes files through std::filesystem, passing an error_code so that
// its failures come back as ToolkitError codes or a plain false.
[[noreturn]] void notFound(const std::string& path) {
    throw ToolkitError(uierr::FileNotFound, "File not found: " + path);
}
}  // namespace

bool FileExists(const std::string& path) {
    std::error_code ec;
    // A folder is not a regular file, so it gives false here and Kill reports it as not found.
    return !path.empty() && fs::is_regular_file(path, ec);
}

int64_t FileLen(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) notFound(path);
    return static_cast<int64_t>(size);
}

void Kill(const std::string& path) {
    if (!FileExists(path)) notFound(path);
    std::error_code ec;
    // remove returns false without an error when the file has vanished since the check, so both
    // results are tested.
    if (!fs::remove(path, ec) || ec)
        throw ToolkitError(uierr::PathFileAccess, "Path/File access error: " + path);
}

void Name(const std::string& oldPath, const std::string& newPath) {
    std::error_code ec;
    if (!fs::exists(oldPath, ec)) notFound(oldPath);
    // Checked first because a rename can silently replace an existing target.
    if (fs::exists(newPath, ec))
        throw ToolkitError(uierr::FileAlreadyExists, "File already exists: " + newPath);
    fs::rename(oldPath, newPath, ec);
    if (ec) throw ToolkitError(uierr::PathFileAccess, "Path/File access error: " + newPath);
}

std::string HomeFolder() { return QDir::homePath().toStdString(); }

}  // namespace tabrook::ui

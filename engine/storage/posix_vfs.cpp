// PosixVfs: the real file system behind the Vfs interface, with whole-file locks that hold against
// other open file descriptions in this process and in other processes (open file description
// locks). A file read forward reads ahead, one window per system call; writes through the same
// file keep the window current (the whole-file lock keeps other writers out).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/storage/vfs.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

std::string systemMessage(int code) {
    return std::strerror(code);
}

[[noreturn]] void throwIoError(const char* what, const std::string& path, int code) {
    int number = (code == ENOSPC || code == EDQUOT || code == EFBIG) ? 3026 : 3040;
    throw EngineError(number,
                      std::string(what) + " \"" + path + "\" failed: " + systemMessage(code));
}

class PosixFile final : public VfsFile {
  public:
    PosixFile(int fd, std::string path, bool writable)
        : fd_(fd), path_(std::move(path)), writable_(writable) {}
    ~PosixFile() override { ::close(fd_); }

    uint64_t size() override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) throwIoError("reading the size of", path_, errno);
        return static_cast<uint64_t>(st.st_size);
    }

    size_t read(uint64_t offset, void* buffer, size_t n) override {
        if (n >= kReadAheadWindow) return readDirect(offset, buffer, n);
        auto* out = static_cast<char*>(buffer);
        if (!inWindow(offset, n)) {
            const bool forward = offset >= lastEnd_ && offset - lastEnd_ <= kForwardGap;
            lastEnd_ = offset + n;
            if (!forward) return readDirect(offset, buffer, n);
            window_.resize(kReadAheadWindow);
            windowStart_ = offset;
            windowSize_ = readDirect(offset, window_.data(), kReadAheadWindow);
        }
        lastEnd_ = offset + n;
        const size_t from = size_t(offset - windowStart_);
        const size_t got = std::min(n, windowSize_ > from ? windowSize_ - from : 0);
        std::memcpy(out, window_.data() + from, got);
        return got;
    }

    size_t readDirect(uint64_t offset, void* buffer, size_t n) {
        size_t done = 0;
        auto* out = static_cast<char*>(buffer);
        while (done < n) {
            ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
            if (got < 0) {
                if (errno == EINTR) continue;
                throwIoError("reading", path_, errno);
            }
            if (got == 0) break;
            done += static_cast<size_t>(got);
        }
        return done;
    }

    void write(uint64_t offset, const void* buffer, size_t n) override {
        const size_t window = windowSize_;
        windowSize_ = 0;  // not served from until the write is done
        size_t done = 0;
        const auto* in = static_cast<const char*>(buffer);
        while (done < n) {
            ssize_t put = ::pwrite(fd_, in + done, n - done, static_cast<off_t>(offset + done));
            if (put < 0) {
                if (errno == EINTR) continue;
                throwIoError("writing", path_, errno);
            }
            done += static_cast<size_t>(put);
        }
        windowSize_ = window;
        keepWindowCurrent(offset, buffer, n);
    }

    void sync() override {
        if (::fdatasync(fd_) != 0) throwIoError("flushing", path_, errno);
    }

    void truncate(uint64_t size) override {
        windowSize_ = 0;
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
            throwIoError("truncating", path_, errno);
    }

    bool tryLock() override {
        windowSize_ = 0;  // nothing read before the lock is served after it
        struct flock lock {};
        lock.l_type = writable_ ? F_WRLCK : F_RDLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = 0;
        if (::fcntl(fd_, F_OFD_SETLK, &lock) == 0) return true;
        if (errno == EAGAIN || errno == EACCES) return false;
        throwIoError("locking", path_, errno);
    }

    std::string identity() override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) throwIoError("reading the identity of", path_, errno);
        return std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
               std::to_string(static_cast<unsigned long long>(st.st_ino));
    }

  private:
    static constexpr size_t kReadAheadWindow = 128 * 1024;
    static constexpr uint64_t kForwardGap =
        16 * 1024;  // a read this far past the last one is "forward"

    // Whether [offset, offset + n) was read into the window; a window cut short by the end of the
    // file holds the reads that end there too.
    bool inWindow(uint64_t offset, size_t n) const {
        if (windowSize_ == 0 || offset < windowStart_) return false;
        const uint64_t end = windowStart_ + windowSize_;
        return offset + n <= end || (windowSize_ < kReadAheadWindow && offset <= end);
    }

    // The window takes the bytes a write changed in it; a window cut short by the end of the file
    // is dropped when a write goes past that end.
    void keepWindowCurrent(uint64_t offset, const void* buffer, size_t n) {
        if (windowSize_ == 0) return;
        const uint64_t end = windowStart_ + windowSize_;
        if (windowSize_ < kReadAheadWindow && offset + n > end) {
            windowSize_ = 0;
            return;
        }
        const uint64_t from = std::max(offset, windowStart_), to = std::min(offset + n, end);
        if (from < to)
            std::memcpy(window_.data() + (from - windowStart_),
                        static_cast<const char*>(buffer) + (from - offset), size_t(to - from));
    }

    int fd_;
    std::string path_;
    bool writable_;
    std::vector<char> window_;  // the bytes at windowStart_
    uint64_t windowStart_ = 0;
    size_t windowSize_ = 0;
    uint64_t lastEnd_ = 0;  // where the previous read ended
};

class PosixVfs final : public Vfs {
  public:
    std::unique_ptr<VfsFile> open(const std::string& path, OpenMode mode) override {
        if (path.empty()) throw EngineError(err::BadPath, "no file name was given");
        int flags = O_CLOEXEC;
        switch (mode) {
            case OpenMode::ReadOnly:
                flags |= O_RDONLY;
                break;
            case OpenMode::ReadWrite:
                flags |= O_RDWR;
                break;
            case OpenMode::CreateNew:
                flags |= O_RDWR | O_CREAT | O_EXCL;
                break;
        }
        // Non-blocking so that a FIFO cannot stall the open; cleared once the file is known
        // regular.
        int fd = ::open(path.c_str(), flags | O_NONBLOCK, 0666);
        if (fd < 0) throwOpenError(path, mode, errno);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            const bool folder = S_ISDIR(st.st_mode);
            ::close(fd);
            throw EngineError(err::BadPath, "\"" + path +
                                                (folder ? "\" is a folder, not a database file"
                                                        : "\" is not a regular file"));
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return std::make_unique<PosixFile>(fd, path, mode != OpenMode::ReadOnly);
    }

    bool exists(const std::string& path) override {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }

    void remove(const std::string& path) override {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) throwIoError("deleting", path, errno);
    }

    void rename(const std::string& from, const std::string& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0) throwIoError("renaming", from, errno);
    }

    void renameNoReplace(const std::string& from, const std::string& to) override {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return;
        if (errno == EEXIST) throw EngineError(3204, "the file \"" + to + "\" already exists");
        if (errno != EINVAL && errno != ENOSYS) throwIoError("renaming", from, errno);
        // A file system without the flag: a second name made exclusively, then the first removed.
        if (::link(from.c_str(), to.c_str()) != 0) {
            if (errno == EEXIST) throw EngineError(3204, "the file \"" + to + "\" already exists");
            throwIoError("renaming", from, errno);
        }
        ::unlink(from.c_str());  // the file is at `to` now; a leftover first name harms nothing
    }

    void syncFolder(const std::string& folder) override {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) throwIoError("opening the folder", folder, errno);
        const int result = ::fsync(fd);
        const int code = errno;
        ::close(fd);
        // EINVAL: a file system whose folders cannot be flushed
        if (result != 0 && code != EINVAL) throwIoError("flushing the folder", folder, code);
    }

  private:
    [[noreturn]] static void throwOpenError(const std::string& path, OpenMode mode, int code) {
        switch (code) {
            case ENOENT:
                throw EngineError(err::FileNotFound, "could not find the file \"" + path + "\"");
            case ENOTDIR:
            case ENAMETOOLONG:
            case ELOOP:
                throw EngineError(err::BadPath, "\"" + path + "\" is not a valid path");
            case EISDIR:
                throw EngineError(err::BadPath,
                                  "\"" + path + "\" is a folder, not a database file");
            case EEXIST:
                throw EngineError(3204, "the file \"" + path + "\" already exists");
            case EACCES:
            case EPERM:
            case EROFS:
                if (mode != OpenMode::ReadOnly)
                    throw EngineError(err::CannotOpenForWriting,
                                      "the file \"" + path + "\" cannot be opened for writing: " +
                                          systemMessage(code));
                throw EngineError(
                    err::CannotOpenForWriting,
                    "the file \"" + path + "\" cannot be read: " + systemMessage(code));
            default:
                throwIoError("opening", path, code);
        }
    }
};

}  // namespace

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

Vfs& posixVfs() {
    static PosixVfs vfs;
    return vfs;
}

}  // namespace tabrook

// Vfs: every file operation of the engine goes through this interface, so that tests can decorate
// it (failed or short writes, full disk, a crash after the n-th write). PosixVfs is the real one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tabrook {

enum class OpenMode {
    ReadOnly,   // the file must exist
    ReadWrite,  // the file must exist and be writable (3051 otherwise)
    CreateNew,  // the file must not exist; created read-write
};

class VfsFile {
public:
    virtual ~VfsFile() = default;
    virtual uint64_t size() = 0;
    // Reads up to n bytes at offset; returns how many were read (fewer only at the end of the file).
    virtual size_t read(uint64_t offset, void* buffer, size_t n) = 0;
    // Writes all n bytes or throws EngineError (3026 disk full, 3040 other I/O errors).
    virtual void write(uint64_t offset, const void* buffer, size_t n) = 0;
    virtual void sync() = 0;
    virtual void truncate(uint64_t size) = 0;
    // Takes the whole-file exclusive lock (shared when opened read-only). False when another open
    // file description, in this process or another, holds a conflicting lock. Released on close.
    virtual bool tryLock() = 0;
    // What tells this file apart from a copy of it (device and inode on POSIX).
    virtual std::string identity() = 0;
};

class Vfs {
public:
    virtual ~Vfs() = default;
    // Throws EngineError: 3024 not found, 3044 bad path, 3051 not writable, 3204 exists (CreateNew).
    virtual std::unique_ptr<VfsFile> open(const std::string& path, OpenMode mode) = 0;
    virtual bool exists(const std::string& path) = 0;
    virtual void remove(const std::string& path) = 0;
    virtual void rename(const std::string& from, const std::string& to) = 0;
    // Renames `from` to `to` only while `to` does not exist (3204 when it does), in one step.
    virtual void renameNoReplace(const std::string& from, const std::string& to) = 0;
    // Flushes a folder's entries, so that files created or renamed in it survive a power loss.
    virtual void syncFolder(const std::string& folder) = 0;
};

// The folder that holds `path` ("." for a bare file name).
std::string folderOf(const std::string& path);

// The process-wide real file system.
Vfs& posixVfs();

}  // namespace tabrook

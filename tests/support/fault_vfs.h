// FaultVfs: a Vfs decorator for tests that fails or cuts the n-th write or flush, reports a full
// disk, or simulates a crash at the n-th step: every write not yet flushed is undone on disk and
// every later call fails, as if the machine had lost power.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/vfs.h"

namespace tabrook::testing {

enum class Fault { None, FailWrite, ShortWrite, DiskFull, FailSync, Crash };

class FaultVfs final : public Vfs {
public:
    explicit FaultVfs(Vfs& base = posixVfs()) : base_(base) {}

    // Arms `fault` at step `step` (1-based) of the operations it can hit: writes for a failed,
    // cut or full-disk write, flushes for a failed flush, both for a crash.
    void arm(Fault fault, int step) {
        fault_ = fault;
        armedAt_ = step;
    }
    int steps() const { return writes_ + syncs_; }
    bool fired() const { return fired_; }
    bool crashed() const { return crashed_; }

    std::unique_ptr<VfsFile> open(const std::string& path, OpenMode mode) override;
    bool exists(const std::string& path) override;
    void remove(const std::string& path) override;
    void rename(const std::string& from, const std::string& to) override;
    void renameNoReplace(const std::string& from, const std::string& to) override;
    void syncFolder(const std::string& folder) override;

    // Called by the wrapped files.
    void beforeWrite(const std::string& path, VfsFile& file, uint64_t offset, size_t n, bool& cut);
    void beforeSync(const std::string& path);
    void beforeTruncate(const std::string& path, VfsFile& file, uint64_t size);
    void checkAlive() const;

private:
    struct Undo {
        uint64_t offset;
        std::vector<uint8_t> old;  // bytes that were there (shorter at the end of the file)
        uint64_t oldSize;
    };
    bool step(bool isSync);  // true when the armed fault fires now
    void crash();

    Vfs& base_;
    Fault fault_ = Fault::None;
    int armedAt_ = 0;
    int writes_ = 0;
    int syncs_ = 0;
    bool fired_ = false;
    bool crashed_ = false;
    std::map<std::string, std::vector<Undo>> unsynced_;
};

}  // namespace tabrook::testing

// FaultVfs: the wrapped file forwards to the real one after asking the Vfs whether to fail.
#include "tests/support/fault_vfs.h"

#include "engine/value/engine_error.h"

namespace tabrook::testing {
namespace {

// Passes file operations through to a real file while counting writes and flushes, and makes the
// armed one fail. Before a write or truncation goes through, the old bytes and size are put on an
// undo list kept per path in the FaultVfs, which its open files share. A flush drops the list of
// its path, and a simulated crash plays the remaining lists back onto the disk. After that,
// checkAlive makes later calls throw, apart from tryLock and identity, which go straight to the
// real file.
class FaultFile final : public VfsFile {
public:
    FaultFile(FaultVfs& vfs, std::string path, std::unique_ptr<VfsFile> inner)
        : vfs_(vfs), path_(std::move(path)), inner_(std::move(inner)) {}

    uint64_t size() override {
        vfs_.checkAlive();
        return inner_->size();
    }
    size_t read(uint64_t offset, void* buffer, size_t n) override {
        vfs_.checkAlive();
        return inner_->read(offset, buffer, n);
    }
    void write(uint64_t offset, const void* buffer, size_t n) override {
        bool cut = false;
        vfs_.beforeWrite(path_, *inner_, offset, n, cut);
        if (cut) {
            // Half the bytes, rounded down, do reach the file: a write of 4096 leaves 2048 new
            // bytes. The undo entry made in beforeWrite covers the full range.
            inner_->write(offset, buffer, n / 2);
            throw EngineError(3040, "simulated short write to \"" + path_ + "\"");
        }
        inner_->write(offset, buffer, n);
    }
    void sync() override {
        vfs_.beforeSync(path_);
        inner_->sync();
    }
    void truncate(uint64_t size) override {
        vfs_.beforeTruncate(path_, *inner_, size);
        inner_->truncate(size);
    }
    bool tryLock() override { return inner_->tryLock(); }
    std::string identity() override { return inner_->identity(); }

private:
    FaultVfs& vfs_;
    std::string path_;
    std::unique_ptr<VfsFile> inner_;
};

}  // namespace

void FaultVfs::checkAlive() const {
    if (crashed_) throw EngineError(3040, "simulated crash: the machine is down");
}

bool FaultVfs::step(bool isSync) {
    checkAlive();
    // Counting comes before the comparison, which makes steps 1-based. Armed at 3, the sequence
    // write, flush, write fires a Crash on the second write, while FailWrite would wait for a
    // third write.
    ++(isSync ? syncs_ : writes_);
    int counted = 0;
    switch (fault_) {
        case Fault::None: return false;
        case Fault::Crash: counted = writes_ + syncs_; break;
        // A step of the wrong kind yields 0, which cannot match a position of 1 or more.
        case Fault::FailSync: counted = isSync ? syncs_ : 0; break;
        case Fault::FailWrite:
        case Fault::ShortWrite:
        case Fault::DiskFull: counted = isSync ? 0 : writes_; break;
    }
    if (fired_ || counted != armedAt_) return false;
    fired_ = true;
    return true;
}

void FaultVfs::crash() {
    crashed_ = true;
    for (auto& [path, undos] : unsynced_) {
        // Opened through base_, since open() of this class would already throw with crashed_ set.
        auto file = base_.open(path, OpenMode::ReadWrite);
        // Newest first, because a later entry may hold bytes that an earlier unflushed write put
        // there; the oldest entry must have the last word.
        for (auto it = undos.rbegin(); it != undos.rend(); ++it) {
            if (!it->old.empty()) file->write(it->offset, it->old.data(), it->old.size());
            // Cuts off what the write had appended. For an undone truncation the write above has
            // already regrown the file.
            file->truncate(it->oldSize);
        }
    }
    unsynced_.clear();
}

void FaultVfs::beforeWrite(const std::string& path, VfsFile& file, uint64_t offset, size_t n, bool& cut) {
    const bool fire = step(false);
    if (fire && fault_ == Fault::Crash) {
        crash();
        // Throws now that crashed_ is set, so the caller's write does not reach the restored file.
        checkAlive();
    }
    if (fire && fault_ == Fault::FailWrite) throw EngineError(3040, "simulated write failure on \"" + path + "\"");
    if (fire && fault_ == Fault::DiskFull) throw EngineError(3026, "simulated full disk writing \"" + path + "\"");
    Undo undo{offset, {}, file.size()};
    if (offset < undo.oldSize) {
        // Only bytes that existed can be saved: writing 20 bytes at offset 90 of a 100-byte file
        // keeps 10.
        undo.old.resize(std::min<uint64_t>(n, undo.oldSize - offset));
        undo.old.resize(file.read(offset, undo.old.data(), undo.old.size()));
    }
    unsynced_[path].push_back(std::move(undo));
    cut = fire && fault_ == Fault::ShortWrite;
}

void FaultVfs::beforeSync(const std::string& path) {
    const bool fire = step(true);
    if (fire && fault_ == Fault::Crash) {
        crash();
        checkAlive();
    }
    if (fire && fault_ == Fault::FailSync) throw EngineError(3040, "simulated flush failure on \"" + path + "\"");
    // From here on a crash no longer takes these writes back. A flush that fails above leaves the
    // list in place.
    unsynced_.erase(path);
}

// Truncations are not counted as steps, so no fault fires on them, but a later crash undoes them
// like writes.
void FaultVfs::beforeTruncate(const std::string& path, VfsFile& file, uint64_t size) {
    checkAlive();
    const uint64_t oldSize = file.size();
    Undo undo{size, {}, oldSize};
    if (size < oldSize) {
        undo.old.resize(oldSize - size);
        undo.old.resize(file.read(size, undo.old.data(), undo.old.size()));
    }
    unsynced_[path].push_back(std::move(undo));
}

std::unique_ptr<VfsFile> FaultVfs::open(const std::string& path, OpenMode mode) {
    checkAlive();
    return std::make_unique<FaultFile>(*this, path, base_.open(path, mode));
}

bool FaultVfs::exists(const std::string& path) {
    checkAlive();
    return base_.exists(path);
}

void FaultVfs::remove(const std::string& path) {
    checkAlive();
    // Without this, a crash would try to reopen the removed file to restore it.
    unsynced_.erase(path);
    base_.remove(path);
}

void FaultVfs::rename(const std::string& from, const std::string& to) {
    checkAlive();
    base_.rename(from, to);
}

void FaultVfs::renameNoReplace(const std::string& from, const std::string& to) {
    checkAlive();
    base_.renameNoReplace(from, to);
}

void FaultVfs::syncFolder(const std::string& folder) {
    checkAlive();
    base_.syncFolder(folder);
}

}  // namespace tabrook::testing

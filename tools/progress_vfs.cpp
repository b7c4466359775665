// The progress of a verb by the bytes read of its source file (see progress_vfs.h).
#include "tools/progress_vfs.h"

namespace tabrook::cli {
namespace {

class WatchedFile final : public VfsFile {
public:
    WatchedFile(std::unique_ptr<VfsFile> real, ProgressVfs& vfs) : real_(std::move(real)), vfs_(vfs) {}
    uint64_t size() override { return real_->size(); }
    size_t read(uint64_t offset, void* buffer, size_t n) override {
        const size_t got = real_->read(offset, buffer, n);
        vfs_.bytesRead(got);
        return got;
    }
    void write(uint64_t offset, const void* buffer, size_t n) override { real_->write(offset, buffer, n); }
    void sync() override { real_->sync(); }
    void truncate(uint64_t size) override { real_->truncate(size); }
    bool tryLock() override { return real_->tryLock(); }
    std::string identity() override { return real_->identity(); }

private:
    std::unique_ptr<VfsFile> real_;
    ProgressVfs& vfs_;
};

}  // namespace

ProgressVfs::ProgressVfs(std::string label, std::string watched)
    : real_(posixVfs()), label_(std::move(label)), watched_(std::move(watched)) {}

ProgressVfs::~ProgressVfs() = default;

std::unique_ptr<VfsFile> ProgressVfs::open(const std::string& path, OpenMode mode) {
    std::unique_ptr<VfsFile> file = real_.open(path, mode);
    if (path != watched_) return file;
    if (!bar_) {
        total_ = file->size();
        bar_ = std::make_unique<ProgressBar>(label_, static_cast<int64_t>(total_));
    }
    return std::make_unique<WatchedFile>(std::move(file), *this);
}

void ProgressVfs::bytesRead(size_t n) {
    // Pages read again (the cache is bounded) must not carry the bar past its end before the work does.
    const uint64_t before = read_;
    read_ = std::min(read_ + n, total_ - total_ / 100);
    if (bar_) bar_->advance(static_cast<int64_t>(read_ - before));
}

}  // namespace tabrook::cli

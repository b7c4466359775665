// The real file system with a progress bar on the reads of one file: check, compact and repair
// read their source from start to end, so the bytes read of it measure how far they are.
#pragma once

#include <memory>
#include <string>

#include "engine/storage/vfs.h"
#include "tools/progress_bar.h"

namespace tabrook::cli {

class ProgressVfs final : public Vfs {
public:
    // Shows "label" while `watched` is read; nothing when standard error is not a terminal.
    ProgressVfs(std::string label, std::string watched);
    ~ProgressVfs() override;

    std::unique_ptr<VfsFile> open(const std::string& path, OpenMode mode) override;
    bool exists(const std::string& path) override { return real_.exists(path); }
    void remove(const std::string& path) override { real_.remove(path); }
    void rename(const std::string& from, const std::string& to) override { real_.rename(from, to); }
    void renameNoReplace(const std::string& from, const std::string& to) override { real_.renameNoReplace(from, to); }
    void syncFolder(const std::string& folder) override { real_.syncFolder(folder); }

    // Called by the watched file for each read.
    void bytesRead(size_t n);

private:
    Vfs& real_;
    std::string label_;
    std::string watched_;
    std::unique_ptr<ProgressBar> bar_;
    uint64_t total_ = 0;
    uint64_t read_ = 0;
};

}  // namespace tabrook::cli

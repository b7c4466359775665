// replaceFile: "<target>.replacing" written and flushed, then renamed over the target, and the
// folder flushed so that the new name survives a power loss.
#include "engine/maint/replace_file.h"

#include <vector>

#include "engine/value/engine_error.h"

namespace tabrook {

void copyFileExclusive(Vfs& vfs, const std::string& from, const std::string& to, bool& created) {
    std::unique_ptr<VfsFile> in = vfs.open(from, OpenMode::ReadOnly);
    std::unique_ptr<VfsFile> out = vfs.open(to, OpenMode::CreateNew);
    created = true;
    std::vector<uint8_t> buffer(1 << 16);
    const uint64_t size = in->size();
    for (uint64_t at = 0; at < size;) {
        const size_t n = in->read(at, buffer.data(), buffer.size());
        if (n == 0) throw EngineError(3040, "'" + from + "' could not be read to its end");
        out->write(at, buffer.data(), n);
        at += n;
    }
    out->sync();
}

void replaceFile(Vfs& vfs, const std::string& finished, const std::string& target) {
    const std::string temporary = target + ".replacing";
    bool created = false;
    try {
        copyFileExclusive(vfs, finished, temporary, created);
        vfs.rename(temporary, target);
        vfs.syncFolder(folderOf(target));
    } catch (...) {
        if (created) {
            try {
                vfs.remove(temporary);
            } catch (const EngineError&) {
                // the first error is the one to report
            }
        }
        throw;
    }
}

}  // namespace tabrook

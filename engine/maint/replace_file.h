// Safe replacement of a file by a finished one, through the Vfs: the finished file is copied
// beside the target under a temporary name, flushed, then renamed over the target in one step, so
// the target is at every moment either the old file or the new one.
#pragma once

#include <string>

#include "engine/storage/vfs.h"

namespace tabrook {

// Copies `from` to the new file `to` (created exclusively: 3204 when it exists) and flushes it.
// `created` turns true as soon as `to` exists, so a caller can remove it after a failure.
void copyFileExclusive(Vfs& vfs, const std::string& from, const std::string& to, bool& created);

// Puts a copy of `finished` in place of `target` (which may be absent); `finished` is left as it
// is. On failure the temporary copy is removed and `target` is unchanged. The folder itself is
// not flushed: the Vfs has no operation for it, so after a power loss the rename may be undone.
void replaceFile(Vfs& vfs, const std::string& finished, const std::string& target);

}  // namespace tabrook

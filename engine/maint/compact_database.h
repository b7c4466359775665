// Compaction: a closed database copied table by table into a new file, pages full and in order,
// deleted space gone, indexes rebuilt in bulk; the source is only read.
#pragma once

#include <string>

#include "engine/storage/vfs.h"

namespace tabrook {

// Writes the compacted copy of `source` to `destination`, which must not exist (3204; it is
// created exclusively, so no other file is ever overwritten). 3045 when the source is open.
// The copy is made as "<destination>.compacting" and renamed when complete and flushed; on any
// failure it is removed and the error passed on.
void compactDatabase(Vfs& vfs, const std::string& source, const std::string& destination);

}  // namespace tabrook

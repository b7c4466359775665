// Putting the compacted file in place of the database without ever losing it: renamed over the
// database in one step where both lie on one file system, else copied beside the database,
// flushed and renamed over it (engine/maint/replace_file.h), then the temporary file removed.
#pragma once

#include <string>

#include "engine/storage/vfs.h"

namespace tabrook {

// On failure `database` is as it was; `compacted` is left in place for the caller.
void MoveOverDatabase(Vfs& vfs, const std::string& compacted, const std::string& database);

}  // namespace tabrook

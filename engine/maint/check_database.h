// check: the full consistency walk over a closed database file (pages, maps, rows, long values)
// followed by the checks of every index of every table, as one list of problems.
#pragma once

#include <string>
#include <vector>

#include "engine/storage/vfs.h"

namespace tabrook {

// Every problem found in the file at `path`, one line each (naming the table and page where
// known); empty when the file is consistent. A file that cannot be opened as a Jet 3 database
// because of damage (3049, 3343) is one problem; a missing or locked file throws (3024, 3045).
std::vector<std::string> checkDatabase(Vfs& vfs, const std::string& path);

}  // namespace tabrook

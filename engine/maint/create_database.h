// Creating a new, empty Jet 3 database file: the header, the global usage map, the four engine
// tables with their usage maps and empty index roots, then the catalog rows of the containers,
// the database object and the engine tables, and their permission rows.
#pragma once

#include <string>

#include "engine/storage/vfs.h"

namespace tabrook {

constexpr int kFileExists = 3204;

// Creates the database at `path`; 3204 when a file of that name exists (it is left alone). On
// any failure after that the partial file is removed again.
void createDatabase(Vfs& vfs, const std::string& path);

}  // namespace tabrook

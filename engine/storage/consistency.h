// The consistency walk: checks that a database file's pages agree with each other (global map
// against ownership, data-page layout, row counts, rows, long values, moved rows) and describes
// every broken rule in one line. The tests run it after every write.
#pragma once

#include <string>
#include <vector>

#include "engine/storage/jet_file.h"

namespace tabrook {

// Every inconsistency found, in the order met; empty when the file is consistent. Reads the
// file afresh (catalog and definitions included), so it also sees changes made since opening.
std::vector<std::string> checkConsistency(JetFile& file);

}  // namespace tabrook

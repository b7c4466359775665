// Repair Database and Compress Database of the main window: each confirms, closes the database,
// checks that no one else has the file, hands it to the engine's maintenance through `vfs`, and
// opens it again. A failure shows the command's own message and leaves the database closed.
#pragma once

#include <functional>
#include <string>

#include "engine/storage/vfs.h"

namespace tabrook {

class TBRK;

// After a repair that discarded or changed anything, an information box lists what, table by table.
void RepairDatabaseCommand(TBRK& form, Vfs& vfs);
// `tempPathOf` gives the compacted copy's file, created exclusively (CompactionTempPath in the
// program); it is asked once the user has confirmed.
void CompressDatabaseCommand(TBRK& form, Vfs& vfs, const std::function<std::string()>& tempPathOf);

// The texts of the two commands, lines joined by CR LF.
std::string RepairConfirmation();
std::string RepairFailure();
std::string CompressConfirmation();
std::string CompressFailure(int number, const std::string& text);

}  // namespace tabrook

// Temporary files of sorts, held rows and index builds: made in the temporary folder ($TMPDIR, or
// /tmp when it is unset or empty) and removed from it at once, so each lives only while it is open.
#pragma once

#include <cstdio>
#include <string>

namespace tabrook {

// $TMPDIR, or /tmp when it is unset or empty.
std::string temporaryFolder();

// A new read-write stream on a file in temporaryFolder(), already removed from the folder; nullptr
// (errno set) when the file cannot be made, as for a folder that does not exist.
std::FILE* openTemporaryStream();

}  // namespace tabrook

// Where Compress Database writes its compacted copy: "pelko1.tmp" in the program's own folder, or
// in the per-user data folder where the program's folder cannot be written (an installed program).
#pragma once

#include <string>

namespace tabrook {

inline constexpr const char* kCompactionTempName = "pelko1.tmp";

// The full path of the compaction's temporary file.
std::string CompactionTempPath();

}  // namespace tabrook

// The folder the Open dialog starts in: the sample database's folder ("samples" beside the
// program or up to two folders above it) when it exists, else the user's home.
#pragma once

#include <string>

namespace tabrook {

// The folder for a program that lives in `programFolder` (the running one's when empty).
std::string OpenDialogFolder(const std::string& programFolder = "");

}  // namespace tabrook

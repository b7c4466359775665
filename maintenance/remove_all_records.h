// Remove All Records..: the delete statement it sends for a table (TBRK::RemoveAll_Op_Click).
#pragma once

#include <string>

namespace tabrook {

// "delete * from [" + name + "] "; 3125 for a name holding "]", which brackets cannot hold.
std::string RemoveAllStatement(const std::string& tableName);

}  // namespace tabrook

// The table browser: filling the main window's table list (user tables, each carrying its
// position among the table definitions), field list (tab-separated lines) and index grid, and
// the display names of the field types. No trap of their own: errors reach the caller's.
#pragma once

#include <cstdint>
#include <string>

namespace tabrook {

class TBRK;

void FillTableList(TBRK& form);
void ShowTableFields(TBRK& form);
void ShowTableIndexes(TBRK& form);
// "True/False", "Byte", ... "Memo"; for a code without a name: a critical box, then "".
std::string FieldTypeName(int16_t code);

}  // namespace tabrook

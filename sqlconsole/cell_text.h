// How the console's grid shows a value of each field type, and how wide each type's column is.
#pragma once

#include <string>

#include "engine/dao/dao.h"

namespace tabrook {

// The value turned into text (Null gives ""), then formatted by the field type code: Boolean
// "True/False"; Integer, Long, Single and Double "#,###,##0"; Currency "#,###,##0.00"; Date/Time
// "dd mmm yyyy"; every other type unformatted.
std::string CellText(int typeCode, const Value& value);
// Column width in twips for a field type code.
double ColumnWidthFor(int typeCode);

}  // namespace tabrook

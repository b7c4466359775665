// The table and field the main window's selections point at: the table definition at the
// position the selected table-list item carries, refused when that is no longer the table
// named TableName (the list is out of date), and its field at FieldIndex.
#pragma once

#include "engine/dao/dao.h"

namespace tabrook {

class TBRK;

// Raises 380 when no table is selected, 3265 when the item's position holds another table.
TableDef SelectedTableDef(const TBRK& form);
// The selected table's field at FieldIndex (3265 when there is none).
Field SelectedField(const TBRK& form);

}  // namespace tabrook

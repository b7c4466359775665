// The record printout: every record of a recordset as a plain list on the default printer,
// one line of field names, then one line per record, each field in a band of columns.
#pragma once

#include "engine/dao/dao.h"

namespace tabrook {

// Prints the records of `Rs` from its first record to its end. AppState.FormArgs[0] == "L" turns
// the page to landscape; the slot is emptied. `PrintLandscape` selects the landscape page length.
void PrintRecords(Recordset& Rs, bool PrintLandscape);

}  // namespace tabrook

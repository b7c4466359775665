// The record printout: heading line, one line per record, pages broken by line count.
// (Body being built; this first version only empties the hand-over slot.)
#include "printing/print_records.h"

#include "shell/app_state.h"

namespace tabrook {

void PrintRecords(Recordset& Rs, bool PrintLandscape) {
    (void)Rs;
    (void)PrintLandscape;
    AppState.FormArgs[0].clear();
}

}  // namespace tabrook

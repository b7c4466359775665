// The main window's Records menu command of this folder: View Records opens the record viewer
// on the selected table as a modal window.
#include "records/rec_view.h"
#include "shell/error_trap.h"
#include "shell/tbrk.h"

namespace tabrook {

void TBRK::View_Op_Click() {
    Trap("view", [&] {
        RecView viewer(*this);
        viewer.ShowModal();
    });
}

}  // namespace tabrook

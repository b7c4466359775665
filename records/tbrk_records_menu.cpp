// The main window's menu commands of this folder; not built yet, so each does nothing.
#include "shell/tbrk.h"

namespace tabrook {

void TBRK::View_Op_Click() {}

}  // namespace tabrook

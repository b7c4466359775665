// The main window's menu commands of this folder; not built yet, so each does nothing.
#include "shell/tbrk.h"

namespace tabrook {

void TBRK::sql_Op_Click() {}

}  // namespace tabrook

// The main window's menu commands of this folder; not built yet, so each does nothing.
#include "shell/tbrk.h"

namespace tabrook {

void TBRK::Repair_Op_Click() {}

void TBRK::Compress_Op_Click() {}

void TBRK::RemoveAll_Op_Click() {}

}  // namespace tabrook

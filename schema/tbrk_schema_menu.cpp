// The main window's menu commands of this folder; not built yet, so each does nothing.
#include "shell/tbrk.h"

namespace tabrook {

void TBRK::NewTable_Op_Click() {}

void TBRK::AddField_Op_Click() {}

void TBRK::Modify_Op_Click() {}

void TBRK::Remove_Op_Click() {}

void TBRK::AddIndex_Op_Click() {}

void TBRK::RemoveIndex_Op_Click() {}

void TBRK::RenTable_Op_Click() {}

void TBRK::DelTable_Op_Click() {}

}  // namespace tabrook

// The main window's "Print Table Structures" commands: "All Tables" and "Current Table".
#include "printing/structure_report.h"
#include "shell/tbrk.h"

namespace tabrook {

void TBRK::opPrintAll_Click() {
    PrintAllTables(*this);
}

void TBRK::opPrintOne_Click() {
    PrintCurrentTable(*this);
}

}  // namespace tabrook

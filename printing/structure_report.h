// The table structure reports of the main window's "Print Table Structures" menu: "Current
// Table" (the table selected in List1, one column) and "All Tables" (every user table, in two
// halves side by side on each page). Every step is trapped on its own.
#pragma once

namespace tabrook {

class TBRK;

void PrintCurrentTable(TBRK& form);
void PrintAllTables(TBRK& form);

// The busy panel of a structure report: shown at the start, hidden with its later caption at the
// end.
void ShowPrintingPanel(TBRK& form, const char* section);
void HidePrintingPanel(TBRK& form, const char* section);

}  // namespace tabrook

// TBRK's window events: load (start-up set-up), paint (outlines), unload, and the drop-down
// events of the Database and Table menus that switch items by the current selection.
#include "shell/app_state.h"
#include "shell/centre_form.h"
#include "shell/error_trap.h"
#include "shell/outlines.h"
#include "shell/tbrk.h"
#include "ui/colors.h"

namespace tabrook {

// Connects the main form's menus and lists to its methods and keeps the enabled states in step
// with the program's state. Form_Load puts the form in its state without a database, and the two
// menu handlers work out their items afresh from the current selection whenever they run. An empty
// AppState.DbTitle stands for no open database throughout. The lambdas hold the raw form pointer,
// so they must not be called after the form is gone.
void TBRK::connectHandlers() {
    DbMenu.Click = [this] { DbMenu_Click(); };
    TableMenu.Click = [this] { TableMenu_Click(); };
    Open_Op.Click = [this] { Open_Op_Click(); };
    Close_Op.Click = [this] { Close_Op_Click(); };
    About_Op.Click = [this] { About_Op_Click(); };
    Exit_Op.Click = [this] { Exit_Op_Click(); };
    List1.Click = [this] { List1_Click(); };
    List2.Click = [this] { List2_Click(); };
    NewTable_Op.Click = [this] { NewTable_Op_Click(); };
    AddField_Op.Click = [this] { AddField_Op_Click(); };
    Modify_Op.Click = [this] { Modify_Op_Click(); };
    Remove_Op.Click = [this] { Remove_Op_Click(); };
    AddIndex_Op.Click = [this] { AddIndex_Op_Click(); };
    RemoveIndex_Op.Click = [this] { RemoveIndex_Op_Click(); };
    RenTable_Op.Click = [this] { RenTable_Op_Click(); };
    DelTable_Op.Click = [this] { DelTable_Op_Click(); };
    View_Op.Click = [this] { View_Op_Click(); };
    sql_Op.Click = [this] { sql_Op_Click(); };
    Repair_Op.Click = [this] { Repair_Op_Click(); };
    Compress_Op.Click = [this] { Compress_Op_Click(); };
    RemoveAll_Op.Click = [this] { RemoveAll_Op_Click(); };
    opPrintAll.Click = [this] { opPrintAll_Click(); };
    opPrintOne.Click = [this] { opPrintOne_Click(); };
}

// Leaves out Repair_Op and Compress_Op, which DbMenu_Click sets itself, and Open_Op, which has to
// stay usable without a database.
void TBRK::disableDatabaseItems() {
    Print_Op.setEnabled(false);
    Close_Op.setEnabled(false);
    sql_Op.setEnabled(false);
    TableMenu.setEnabled(false);
    RecordMenu.setEnabled(false);
    NewTable_Op.setEnabled(false);
}

// The grid goes back to its single heading row. The fixed rows are dropped before the row count,
// the same order as in Form_Load, and the four columns stay.
void TBRK::clearLists() {
    List1.Clear();
    List2.Clear();
    Grid1.setFixedRows(0);
    Grid1.setRows(1);
}

void TBRK::Form_Load() {
    const std::string section = "n/a";
    Trap(section, [&] { CentreForm(*this, 0); });
    Trap(section, [&] {
        Open_Op.setEnabled(true);
        disableDatabaseItems();
    });
    // Three stops split a line into four columns, matching the headings for name, type, size and
    // attributes.
    Trap(section, [&] { List2.setTabStops({115, 170, 200}); });
    Trap(section, [&] {
        Grid1.setFixedRows(0);
        Grid1.setRows(1);
        Grid1.setCols(4);
        const double widths[] = {1200, 2450, 600, 1000};
        const char* heads[] = {"Index Name", "Field Names", "Unique", "Primary"};
        Grid1.setRow(0);
        // The bound must agree with setCols(4) and with the length of both arrays. setText writes
        // to the current cell, so row and column are chosen first.
        for (int col = 0; col < 4; ++col) {
            Grid1.setColWidth(col, widths[col]);
            Grid1.setCol(col);
            Grid1.setText(heads[col]);
        }
        // Leaves the current cell in heading row 0, which TableMenu_Click takes as no index
        // selected.
        Grid1.setCol(0);
        Grid1.setBackColor(ui::color::SystemGrayText);
    });
}

void TBRK::Form_Paint() { PaintOutlines(*this, 1); }

void TBRK::Form_Unload() {
    Trap("n/a", [&] {
        // Db is used only when a title shows that a database is open.
        if (!AppState.DbTitle.empty()) AppState.Db->Close();
    });
}

void TBRK::DbMenu_Click() {
    Trap("n/a", [&] {
        const bool open = !AppState.DbTitle.empty();
        Repair_Op.setEnabled(open);
        Compress_Op.setEnabled(open);
        opPrintOne.setEnabled(List1.ListIndex() >= 0);
    });
}

// A list index below 0 means nothing is selected. Grid row 0 is the heading, so an index can be
// removed only from row 1 on.
void TBRK::TableMenu_Click() {
    Trap("table menu", [&] {
        DelTable_Op.setEnabled(List1.ListIndex() >= 0);
        const bool field = List2.ListIndex() >= 0;
        Remove_Op.setEnabled(field);
        Modify_Op.setEnabled(field);
        RemoveIndex_Op.setEnabled(Grid1.Row() > 0);
    });
}

}  // namespace tabrook

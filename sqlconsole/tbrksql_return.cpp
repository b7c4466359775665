// Return SQL: the rows of the text's query, opened as a snapshot, listed in the grid under a
// heading of field names, each cell formatted by its field's type, at most 2000 records.
#include "shell/app_state.h"
#include "shell/error_trap.h"
#include "shell/show_error.h"
#include "sqlconsole/cell_text.h"
#include "sqlconsole/tbrksql.h"
#include "ui/message_box.h"
#include "ui/screen.h"

namespace tabrook {

// Stops at the first error: the box, the panel hidden, the pointer normal; the grid keeps what it
// held then. The recordset is closed on every way out.
void tbrksql::btnReturn_Click() {
    try {
        Grid1.setFixedRows(0);
        Grid1.setRows(1);
        showWorking();
        Rs = AppState.Db->OpenRecordset(sqlText.Text(), dbOpenSnapshot);
        ui::Screen::setMousePointer(ui::pointer::Hourglass);
        const Fields fields = Rs->Fields();
        const int count = fields.Count();
        if (Rs->Eof()) {
            ui::MsgBox("No rows returned!", ui::mb::Information);
        } else {
            std::vector<int> types(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) {
                const Field field = fields[i];
                types[static_cast<size_t>(i)] = field.Type();
                Grid1.setCols(i + 1);
                Grid1.setCol(i);
                Grid1.setText(field.Name());
                Grid1.setColWidth(i, ColumnWidthFor(field.Type()));
            }
            Grid1.setCol(0);  // the listing shows from its first column
            int listed = 0;
            std::string line;
            while (!Rs->Eof()) {
                line.clear();
                for (int j = 0; j < count; ++j) {
                    line += CellText(types[static_cast<size_t>(j)], fields[j].GetValue());
                    if (j < count - 1) line += '\t';
                }
                Grid1.AddItem(line);
                Rs->MoveNext();
                if (++listed > kMaxListed - 1) {
                    ui::MsgBox("Max 2000 records listed..", ui::mb::Information);
                    break;
                }
            }
        }
        Rs->Close();
        Rs.reset();
        ui::Screen::setMousePointer(ui::pointer::Default);
        if (Grid1.Rows() > 1) Grid1.setFixedRows(1);
        Grid1.setVisible(true);
        btnClose.setVisible(true);
        cWorking.setVisible(false);
        return;
    } catch (const std::exception&) {
        RecordCurrentException();
    }
    if (Rs) {
        try {
            Rs->Close();
        } catch (const std::exception&) {
            // the statement's error is the one to show
        }
        Rs.reset();
    }
    ShowError("return rows");
    cWorking.setVisible(false);
    ui::Screen::setMousePointer(ui::pointer::Default);
}

}  // namespace tabrook

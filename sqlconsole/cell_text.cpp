// CellText and ColumnWidthFor: the console grid's table by type code.
#include "sqlconsole/cell_text.h"

#include "engine/value/text_form.h"
#include "ui/format_text.h"

namespace tabrook {

// Turns a value into text once and then picks a display mask by type code; ColumnWidthFor maps the
// same codes to widths. btnReturn_Click uses both for a listing, so a new type code needs a look
// at each switch.
std::string CellText(int typeCode, const Value& value) {
    const std::string text = textOf(value);
    switch (typeCode) {
        case 1:
            return ui::Format(text, "True/False");
        case 3:
        case 4:
        case 6:
        case 7:
            return ui::Format(text, "#,###,##0");
        case 5:
            return ui::Format(text, "#,###,##0.00");
        case 8:
            return ui::Format(text, "dd mmm yyyy");
        default:
            return text;
    }
}

// Codes without a case, such as 9 or 11, get 400, the narrowest width.
double ColumnWidthFor(int typeCode) {
    switch (typeCode) {
        case 1:
        case 2:
            return 450;
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
            return 800;
        case 8:
            return 1000;
        case 10:
            return 1200;
        case 12:
            return 1500;
        default:
            return 400;
    }
}

}  // namespace tabrook

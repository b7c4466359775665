// SelStart over the line edit's cursor position or the plain edit's text cursor.
#include "ui/text_box_selection.h"

#include <QTextCursor>

#include "ui/text_box.h"

namespace tabrook::ui {

int SelStart(const TextBox& box) {
    return box.lineEdit() ? box.lineEdit()->cursorPosition()
                          : box.plainEdit()->textCursor().position();
}

void setSelStart(TextBox& box, int position) {
    if (box.lineEdit()) {
        box.lineEdit()->setCursorPosition(position);
        return;
    }
    QTextCursor cursor = box.plainEdit()->textCursor();
    cursor.setPosition(position);
    box.plainEdit()->setTextCursor(cursor);
}

}  // namespace tabrook::ui

// Locked and ToolTip over the Qt widgets' read-only flag and tool tip.
#include "ui/text_box_locked.h"

#include "ui/text_box.h"

namespace tabrook::ui {

bool Locked(const TextBox& box) {
    return box.lineEdit() ? box.lineEdit()->isReadOnly() : box.plainEdit()->isReadOnly();
}

void setLocked(TextBox& box, bool locked) {
    if (box.lineEdit())
        box.lineEdit()->setReadOnly(locked);
    else
        box.plainEdit()->setReadOnly(locked);
}

std::string ToolTip(const Control& control) {
    return control.widget()->toolTip().toStdString();
}

void setToolTip(Control& control, const std::string& text) {
    control.widget()->setToolTip(QString::fromStdString(text));
}

}  // namespace tabrook::ui

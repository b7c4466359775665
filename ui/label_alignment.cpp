// setAlignment and setWordWrap over QLabel's alignment flags and word wrap.
#include "ui/label_alignment.h"

#include "ui/label.h"

namespace tabrook::ui {

void setAlignment(Label& label, int alignment, bool atTop) {
    Qt::Alignment flags = atTop ? Qt::AlignTop : Qt::AlignVCenter;
    flags |= alignment == align::Right    ? Qt::AlignRight
             : alignment == align::Centre ? Qt::AlignHCenter
                                          : Qt::AlignLeft;
    static_cast<QLabel*>(label.widget())->setAlignment(flags);
}

void setWordWrap(Label& label, bool wrap) {
    static_cast<QLabel*>(label.widget())->setWordWrap(wrap);
}

}  // namespace tabrook::ui

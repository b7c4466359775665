// setMinMaxButtons over the window's title-bar hints.
#include "ui/window_buttons.h"

#include "ui/form.h"

namespace tabrook::ui {

// Qt hides a visible window when its flags change, so call this before showing the form, or show
// it again afterwards.
void setMinMaxButtons(Form& form, bool minButton, bool maxButton) {
    QMainWindow& window = form.window();
    // This hint turns off the default title-bar set, so title, system menu and close button must
    // each be requested explicitly.
    window.setWindowFlag(Qt::CustomizeWindowHint, true);
    window.setWindowFlag(Qt::WindowTitleHint, true);
    window.setWindowFlag(Qt::WindowSystemMenuHint, true);
    window.setWindowFlag(Qt::WindowCloseButtonHint, true);
    window.setWindowFlag(Qt::WindowMinimizeButtonHint, minButton);
    window.setWindowFlag(Qt::WindowMaximizeButtonHint, maxButton);
}

// Reads the live window flags; no separate copy is kept here.
bool HasMinButton(const Form& form) {
    return form.window().windowFlags().testFlag(Qt::WindowMinimizeButtonHint);
}

bool HasMaxButton(const Form& form) {
    return form.window().windowFlags().testFlag(Qt::WindowMaximizeButtonHint);
}

}  // namespace tabrook::ui

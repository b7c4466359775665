// CentreForm, all in twips.
#include "shell/centre_form.h"

#include "ui/screen.h"

namespace tabrook {

void CentreForm(ui::Form& form, float offset) {
    form.Move((ui::Screen::Width() - form.Width()) / 2,
              (ui::Screen::Height() - form.Height()) / 2 + offset);
}

}  // namespace tabrook

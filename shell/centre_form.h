// CentreForm: puts a window in the middle of the screen, `offset` twips lower.
#pragma once

#include "ui/form.h"

namespace tabrook {

void CentreForm(ui::Form& form, float offset);

}  // namespace tabrook

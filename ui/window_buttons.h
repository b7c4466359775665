// A form's MinButton and MaxButton: whether its title bar offers minimising and maximising.
#pragma once

namespace tabrook::ui {

class Form;

void setMinMaxButtons(Form& form, bool minButton, bool maxButton);
bool HasMinButton(const Form& form);
bool HasMaxButton(const Form& form);

}  // namespace tabrook::ui

// The rules AddFld and ModFld share for their name, type and size boxes.
#pragma once

#include "ui/buttons.h"
#include "ui/text_box.h"

namespace tabrook {

// The save (or modify) button is on only with a name, a type and a size above 0.
bool fieldEntryComplete(const ui::TextBox& name, const ui::DropDownList& type,
                        const ui::TextBox& size);

// A size above 255 is refused ("Size 1 - 255") and the focus goes back to the size box.
void refuseSizeOver255(ui::TextBox& size);

}  // namespace tabrook

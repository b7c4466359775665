// PaintOutlines: a sunken, etched frame around each visible control whose tag contains
// "OUTLINE" (any case), drawn on the window; FindListItem: a list's exact, case-insensitive search.
#pragma once

#include <cstdint>
#include <string>

#include "ui/form.h"
#include "ui/list_box.h"

namespace tabrook {

void PaintOutlines(ui::Form& form, int16_t penWidth);
int32_t FindListItem(const ui::ListBox& list, const std::string& text);

}  // namespace tabrook

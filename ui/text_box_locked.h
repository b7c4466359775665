// A text box's Locked property (read-only: shown and selectable, but not editable) and the
// tool tip any control shows when the mouse rests on it.
#pragma once

#include <string>

namespace tabrook::ui {

class Control;
class TextBox;

bool Locked(const TextBox& box);
void setLocked(TextBox& box, bool locked);

std::string ToolTip(const Control& control);
void setToolTip(Control& control, const std::string& text);

}  // namespace tabrook::ui

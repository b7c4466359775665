// A text box's SelStart: the caret's place in the text (0 before the first character), which
// also decides the part of a long text a single-line box shows.
#pragma once

namespace tabrook::ui {

class TextBox;

int SelStart(const TextBox& box);
void setSelStart(TextBox& box, int position);

}  // namespace tabrook::ui

// A label's or panel's Alignment: where its caption sits (0 left, 1 right, 2 centre, as the
// designs number them), vertically centred or at the top; and whether a long caption wraps.
#pragma once

namespace tabrook::ui {

class Label;

namespace align {
constexpr int Left = 0;
constexpr int Right = 1;
constexpr int Centre = 2;
}  // namespace align

void setAlignment(Label& label, int alignment, bool atTop = true);
void setWordWrap(Label& label, bool wrap);

}  // namespace tabrook::ui

// A control's place on its form in twips, as a window's design gives it: each window keeps one
// table of these and applies it in one place. Also the font the windows were designed in.
#pragma once

#include <span>

#include "ui/form.h"

namespace tabrook::ui {

struct ControlPlace {
    const char* name;
    double left, top, width, height;
};

// Moves each named control of `form` to its place (a missing name is a toolkit error).
void placeControls(Form& form, std::span<const ControlPlace> places);

inline constexpr const char* kDesignFont = "MS Sans Serif";
inline constexpr double kDesignFontPoints = 8.25;

}  // namespace tabrook::ui

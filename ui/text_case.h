// UCase: a text in upper case, letters beyond ASCII included.
#pragma once

#include <string>

namespace tabrook::ui {

std::string UCase(const std::string& text);

}  // namespace tabrook::ui

// ShowError: the one error box of every handler's trap. It names the section, then shows the
// current error's text and number; the error itself stays set.
#pragma once

#include <string>

namespace tabrook {

void ShowError(const std::string& section);

}  // namespace tabrook

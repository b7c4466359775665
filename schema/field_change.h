// FieldChange: the replacement of one field in a modify-mode rebuild, as the modify-field dialog
// fills it when the user confirms.
#pragma once

#include <cstdint>
#include <string>

namespace tabrook {

struct FieldChange {
    std::string NewName;         // at most 40 characters
    int16_t NewType = 0;         // editing catalogue code
    int16_t NewSize = 0;         // Text: the size typed; other types: the catalogue size
    bool AutoIncrement = false;  // counts only when NewType is 4
    int16_t OldType = 0;         // the field's type when the dialog opened
};

}  // namespace tabrook

// Design colour values to QColor.
#include "ui/colors.h"

namespace tabrook::ui {

// Maps three system colours to fixed plain ones and any other value with the top bit set to black,
// then splits the result into channels.
QColor toQColor(uint32_t value) {
    if (value & 0x80000000u) {
        switch (value) {
            case color::SystemGrayText: value = color::Grey; break;
            case color::SystemWindow: value = color::White; break;
            case color::SystemButtonFace: value = color::LightGrey; break;
            default: value = color::Black; break;
        }
    }
    // The lowest byte is red, so 0x00FF0000 becomes pure blue.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

}  // namespace tabrook::ui

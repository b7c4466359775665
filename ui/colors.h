// Colours as the designs give them: a 32-bit value 0x00BBGGRR, or a system colour 0x800000nn
// (resolved to the classic desktop scheme so windows look the same everywhere).
#pragma once

#include <QColor>
#include <cstdint>

namespace tabrook::ui {

namespace color {
constexpr uint32_t Black = 0x00000000;
constexpr uint32_t White = 0x00FFFFFF;
constexpr uint32_t LightGrey = 0x00C0C0C0;
constexpr uint32_t Grey = 0x00808080;
constexpr uint32_t SystemGrayText = 0x80000011;
constexpr uint32_t SystemWindow = 0x80000005;
constexpr uint32_t SystemButtonFace = 0x8000000F;
}  // namespace color

QColor toQColor(uint32_t value);

}  // namespace tabrook::ui

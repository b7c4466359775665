// Numbers typed as text, and the one rounding rule for storing a number in a smaller type:
// round to nearest, half to even; a result outside the target's range is an Overflow error.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/value/value.h"

namespace tabrook {

// The number a text begins with. Blanks, tabs, CR and LF anywhere are skipped; then an optional
// sign, digits with "." as the decimal point and an optional exponent are read, up to the first
// character that cannot continue the number. No number at the start gives 0 ("  1 2.5x" is 12.5,
// "abc" is 0, "1e" is 1). A number too large for a double throws EngineError (Overflow).
double NumberFromText(std::string_view text);

// Rounding to nearest, half to even; out of range or NaN throws EngineError (Overflow).
uint8_t roundToByte(double value);
int16_t roundToInteger(double value);
int32_t roundToLong(double value);
// To four decimal places. The double is first written as its shortest round-trip decimal (the
// number the user typed, as far as a double can tell), and that decimal is rounded exactly:
// 0.00005 gives 0 and 0.00015 gives 0.0002, whatever binary fractions lie behind them.
Currency roundToCurrency(double value);

}  // namespace tabrook

// The one lossless text form of a Value, used everywhere a value is shown, exported or compared
// as text; valueFromText reads every such text back to the same value. The decimal point is ".".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/value/value.h"

namespace tabrook {

// Null "", Boolean "-1"/"0", whole numbers in decimal, Currency with up to four decimals,
// Single/Double shortest round trip ("inf", "-inf", "nan"), Date "YYYY-MM-DD[ HH:MM:SS]",
// Text as is, Binary uppercase hex, GUID "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string textOf(const Value& value);

std::string textOfDouble(double value);
std::string textOfSingle(float value);
std::string textOfCurrency(Currency value);
// A date outside years 100..9999 (or NaN, infinite) is written as its day count instead.
std::string textOfDate(DateTime value);
std::string textOfBinary(const std::vector<uint8_t>& bytes);
std::string textOfGuid(const Guid& guid);

}  // namespace tabrook

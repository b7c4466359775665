// Converting what a user or a script typed, or any Value, into the type of a field: the engine's
// conversions on the write path. Failures throw EngineError 3421 naming the field and the value.
#pragma once

#include <string_view>

#include "engine/value/value.h"

namespace tabrook {

// Reads `text` as a value of `type`. Blank text is Null except for Text and Memo, which keep the
// text as is. Accepted forms: Boolean -1/0/1, true/false, yes/no, on/off or any number (non-zero is
// true); whole numbers and Currency as decimal text with optional sign, fraction and exponent,
// rounded half to even (Currency exactly, on the decimal digits); Single/Double any decimal text,
// inf, nan; Date YYYY-MM-DD with optional " HH:MM[:SS]" or "THH:MM[:SS]", HH:MM[:SS] alone, or a
// day count; Binary hex pairs (optional 0x, blanks ignored); GUID 8-4-4-4-12 hex, braces optional.
Value valueFromText(std::string_view text, DataType type, std::string_view fieldName);

// Converts any value to the field's type: numbers between numeric types by the rounding rule,
// Boolean as -1/0, numbers to Boolean (non-zero is true), Date to and from its day count, Text by
// valueFromText, anything to Text by textOf. Null stays Null. Binary and GUID convert only to Text
// and to their own type (Text converts to both).
Value convertValue(const Value& value, DataType type, std::string_view fieldName);

// Throws EngineError 3421: cannot convert "<text>" to <type> for field "<field>"[: out of range].
[[noreturn]] void throwConversionFailed(std::string_view text, DataType type,
                                        std::string_view fieldName, bool outOfRange = false);

}  // namespace tabrook

// What the engine reads back when a value's text form is written into a field: the modify-mode
// rebuild moves every value this way. Worked out from the value itself where the text form is
// known to read back exactly, so a row is copied without building and parsing ten texts.
#pragma once

#include <string_view>

#include "engine/value/value.h"

namespace tabrook {

// valueFromText(textOf(value), type, fieldName), except that a Null stays Null. For a value of the
// field's own kind the text is skipped: numbers, Booleans and texts come back as they are, a
// date comes back rounded to whole seconds (as its text shows it) and a NaN as the quiet NaN;
// any other pairing goes through the text itself.
Value valueThroughText(Value value, DataType type, std::string_view fieldName);
// The same in place: `value` becomes what its text form reads back as (unchanged when that is
// itself, as for texts and whole numbers, with no copy or move of it).
void throughTextInPlace(Value& value, DataType type, std::string_view fieldName);

}  // namespace tabrook

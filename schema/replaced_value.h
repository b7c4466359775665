// The value a modify-mode rebuild writes into the replaced field, from the field's old value: the
// conversion table of old type by new type over the old value's text form. A Null stays Null and
// a Binary value is carried unchanged.
#pragma once

#include <string>

#include "engine/value/value.h"
#include "schema/field_change.h"

namespace tabrook {

// Raises EngineError 6 when a rounded number is outside the new type's range, 3421 for a pair of
// types that no dialog offers.
Value ReplacedFieldValue(const Value& oldValue, const FieldChange& change);

// The first `count` characters (not bytes) of a UTF-8 text.
std::string LeftChars(const std::string& text, int count);
// True when the text reads as a date or time (a bare number is not a date).
bool TextReadsAsDate(const std::string& text);

}  // namespace tabrook

// The value boxes' texts: what a box shows for a field's value, its typing limit and width by
// type code, and what Update or the bulk generator hands a field for the text in its box.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/value/value.h"

namespace tabrook {

// The most characters a Memo box shows and takes.
constexpr int kMemoBoxLimit = 30000;

// Binary, Long Binary and Replication ID fields: shown as text, never written from a box.
bool IsBinaryType(int typeCode);
bool IsAutoIncrementLong(int typeCode, int32_t attributes);

// Box width in twips by type code.
int BoxWidthOf(int typeCode);
// The typing limit of a field's box (0: none). Where the lossless text of a type is longer than
// the classic limit (Date/Time, Single, Double, Currency), the limit is that text's length.
int BoxMaxLengthOf(int typeCode, int32_t fieldSize);

// The text shown for a stored value: its lossless text form, Null as "", binary data as its
// size and first bytes in hex. Memo text is cut to kMemoBoxLimit characters (`cut` tells).
std::string BoxTextOf(const Value& value, int typeCode, bool* cut = nullptr);

// "########0" and "#####0.00" on a typed text: a text that is one number (blanks aside) becomes
// that number rounded (a half away from zero, as the display patterns round) to a whole number or
// to two decimals; an empty text stays empty; any other text is returned unchanged, for the
// engine to refuse.
std::string FormatWholeNumber(const std::string& text);
std::string FormatTwoDecimals(const std::string& text);

// Whether a text reads as a date or time (an empty text does not).
bool IsDateText(const std::string& text);

// What a box's text writes into its field, by type code; nullopt when the field is not written
// (Text and Memo from a disabled box, Date/Time from a text that is not a date, auto-increment
// Long, binary types). Numbers are formatted as above; an empty numeric box raises the engine's
// conversion error (3421) naming the field.
std::optional<Value> BoxValueFor(int typeCode, int32_t attributes, const std::string& text,
                                 bool boxEnabled, const std::string& fieldName);

}  // namespace tabrook

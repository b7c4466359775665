// ReplacedFieldValue: the conversion table of the modify-mode rebuild.
#include "schema/replaced_value.h"

#include <cctype>
#include <cstdlib>

#include "engine/value/engine_error.h"
#include "engine/value/number_text.h"
#include "engine/value/text_form.h"
#include "engine/value/value_from_text.h"
#include "schema/text_round_trip.h"

namespace tabrook {
namespace {

// Converts one old field value to the type chosen for its replacement, mostly by way of its text
// form. ReplacedFieldValue settles Null, type 11 and unchanged numeric types first, then switches
// on the new type, using LeftChars to cut texts and TextReadsAsDate to screen dates. Pairs outside
// the table end in notOffered, which throws.
bool isBareNumber(const std::string& text) {
    const char* start = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*start))) ++start;
    if (*start == '\0') return false;
    char* end = nullptr;
    std::strtod(start, &end);
    while (end && std::isspace(static_cast<unsigned char>(*end))) ++end;
    // The number must use up the whole text: " 12 " passes, while "12/5" stops at the slash and
    // fails.
    return end && *end == '\0' && end != start;
}

// Being noreturn, it can end a switch branch without a return value.
[[noreturn]] void notOffered(const FieldChange& change) {
    throw EngineError(err::ConversionFailed, "a field of type " + std::to_string(change.OldType) +
                                                 " cannot be changed to type " +
                                                 std::to_string(change.NewType));
}

}  // namespace

// Steps over UTF-8 continuation bytes, so a character is never split: "é1" cut to 1 keeps both
// bytes of the é. A count of zero or less gives an empty text.
std::string LeftChars(const std::string& text, int count) {
    if (count <= 0) return {};
    size_t pos = 0;
    for (int chars = 0; pos < text.size() && chars < count; ++chars) {
        ++pos;
        while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
    }
    return text.substr(0, pos);
}

bool TextReadsAsDate(const std::string& text) {
    // Tested first, so "12" is turned down whatever the date reader would make of it.
    if (isBareNumber(text)) return false;
    try {
        return !valueFromText(text, DataType::Date, "").isNull();
    } catch (const EngineError&) {
        return false;
    }
}

Value ReplacedFieldValue(const Value& oldValue, const FieldChange& change) {
    if (oldValue.isNull()) return Value();
    const int16_t from = change.OldType, to = change.NewType;
    if (from == 11) {
        if (to != 11) notOffered(change);
        return oldValue;
    }
    // A number kept in its own type goes as its text form, read back into that type.
    if (from == to && from >= 1 && from <= 8)
        return valueThroughText(oldValue, DataType(to), change.NewName);
    // A text is its own text form: no copy of it is made before it is cut.
    std::string owned;
    // Refers to either the old value's text or owned, so owned has to live as long as t.
    const std::string& t =
        oldValue.kind() == Value::Kind::Text ? oldValue.asText() : (owned = textOf(oldValue));
    switch (to) {
        case 10:
            // "Hello" with NewSize 3 becomes "Hel"; a value from type 4 is not cut.
            return Value::text(from == 4 ? t : LeftChars(t, change.NewSize));
        case 12:
            if (from != 10 && from != 12) notOffered(change);
            return Value::text(t);
        case 8:
            if (from != 10) notOffered(change);
            // Text that is no date becomes Null, so one such row does not stop the rebuild.
            return TextReadsAsDate(t) ? valueFromText(t, DataType::Date, change.NewName) : Value();
        case 3:
            // Rounds rather than truncates: "12.6" gives 13.
            return Value::integer(roundToInteger(NumberFromText(t)));
        case 4:
            return Value::longInt(roundToLong(NumberFromText(t)));
        case 5:
            return Value::currency(roundToCurrency(NumberFromText(t)));
        case 1:
        case 6:
        case 7:
            if (from == 2 || from == 8 || from == 12) notOffered(change);
            return Value::dbl(NumberFromText(t));
        default:
            notOffered(change);
    }
}

}  // namespace tabrook

// valueThroughText: the text round trip of a value, without the text where its result is known.
#include "schema/text_round_trip.h"

#include <cmath>
#include <limits>

#include "engine/value/date_time.h"
#include "engine/value/text_form.h"
#include "engine/value/value_from_text.h"

namespace tabrook {
namespace {

// A date in years 100..9999 is written with its parts to the second and read back from them;
// any other day count is written as a number and read back as one.
void dateThroughText(Value& value) {
    const double days = value.asDate().days;
    if (std::isnan(days)) {
        value = Value::date(DateTime{std::numeric_limits<double>::quiet_NaN()});
        return;
    }
    if (!std::isfinite(days) || std::fabs(days) >= 1e9) return;
    if (const auto rounded = throughDateParts(value.asDate())) value = Value::date(*rounded);
}

}  // namespace

Value valueThroughText(Value value, DataType type, std::string_view fieldName) {
    throughTextInPlace(value, type, fieldName);
    return value;
}

void throughTextInPlace(Value& value, DataType type, std::string_view fieldName) {
    if (value.isNull()) return;
    if (value.kind() != kindOfType(type)) {
        value = valueFromText(textOf(value), type, fieldName);
        return;
    }
    switch (value.kind()) {
        case Value::Kind::Single:
            if (std::isnan(value.asSingle()))
                value = Value::single(std::numeric_limits<float>::quiet_NaN());
            return;
        case Value::Kind::Double:
            if (std::isnan(value.asDouble()))
                value = Value::dbl(std::numeric_limits<double>::quiet_NaN());
            return;
        case Value::Kind::Date:
            dateThroughText(value);
            return;
        case Value::Kind::Binary:
        case Value::Kind::Guid:
            value = valueFromText(textOf(value), type, fieldName);
            return;
        default:  // Boolean "-1"/"0", whole numbers, Currency's exact decimals, texts as they are
            return;
    }
}

}  // namespace tabrook

// Converting a Value of one kind into a field's type (numbers, dates, booleans, text, binary).
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "engine/value/decimal_text.h"
#include "engine/value/engine_error.h"
#include "engine/value/number_text.h"
#include "engine/value/text_form.h"
#include "engine/value/value_from_text.h"

namespace tabrook {

namespace {

// A numeric source value without loss: a whole number, ten-thousandths, or a double.
struct Number {
    enum class Form { Whole, Scaled, Floating } form;
    // For Scaled, 12345 stands for 1.2345, so code that reads this member must look at form first.
    int64_t whole = 0;  // Whole: the number; Scaled: ten-thousandths
    double floating = 0;
};

// Reduces the numeric kinds to three forms so that the conversions below need not know the source
// kind. True becomes -1, not 1, which matches its text form. Text, Binary and Guid would fall out
// of the switch as 0; convertValue deals with them before it calls this.
Number numberOf(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Boolean: return {Number::Form::Whole, v.asBoolean() ? -1 : 0};
        case Value::Kind::Byte: return {Number::Form::Whole, v.asByte()};
        case Value::Kind::Integer: return {Number::Form::Whole, v.asInteger()};
        case Value::Kind::Long: return {Number::Form::Whole, v.asLong()};
        case Value::Kind::Currency: return {Number::Form::Scaled, v.asCurrency().scaled};
        case Value::Kind::Single: return {Number::Form::Floating, 0, v.asSingle()};
        case Value::Kind::Double: return {Number::Form::Floating, 0, v.asDouble()};
        case Value::Kind::Date: return {Number::Form::Floating, 0, v.asDate().days};
        default: break;
    }
    return {Number::Form::Floating, 0, 0};
}

// Goes through the text form to get an exact decimal: 12345 becomes "1.2345", then digits 12345
// with exponent -4. The text holds just a sign, digits and a point, so parseDecimal accepts it and
// the dereference holds.
Decimal currencyDecimal(int64_t scaled) {
    return *parseDecimal(textOfCurrency(Currency{scaled}));
}

// NaN compares unequal to 0 and so counts as non-zero; negative zero counts as zero.
bool isZero(const Number& n) {
    return n.form == Number::Form::Floating ? n.floating == 0 : n.whole == 0;
}

// The number rounded half to even into [low, high]; nullopt when outside.
std::optional<int64_t> wholeOf(const Number& n, int64_t low, int64_t high) {
    std::optional<int64_t> result;
    switch (n.form) {
        case Number::Form::Whole: result = n.whole; break;
        // Ties are decided on exact digits: 25000 is 2.5 and gives 2, while 35000 is 3.5 and gives
        // 4.
        case Number::Form::Scaled: result = roundDecimal(currencyDecimal(n.whole), 0); break;
        case Number::Form::Floating:
            try {
                // A value outside Long, or NaN, throws here. The empty handler leaves result
                // unset, so the caller sees nullopt like any other misfit.
                result = roundToLong(n.floating);  // Long is the widest whole type
            } catch (const EngineError&) {
            }
            break;
    }
    // The range is tested after rounding, so for a Byte 255.4 fits as 255 but 255.5 rounds to 256
    // and is refused.
    if (result && (*result < low || *result > high)) return std::nullopt;
    return result;
}

std::optional<int64_t> scaledOf(const Number& n) {
    switch (n.form) {
        case Number::Form::Whole: return n.whole * 10000;  // at most a Long, so it fits
        case Number::Form::Scaled: return n.whole;
        case Number::Form::Floating:
            try {
                // The Overflow error becomes nullopt, so that convertValue can report the failure
                // with the field's name.
                return roundToCurrency(n.floating).scaled;
            } catch (const EngineError&) {
                return std::nullopt;
            }
    }
    return std::nullopt;
}

double doubleOf(const Number& n) {
    switch (n.form) {
        case Number::Form::Whole: return static_cast<double>(n.whole);
        // One rounding from the exact decimal. Turning a large count into a double and then
        // dividing by 10000 could round twice. An int64_t amount is far below the double limit, so
        // the optional is filled.
        case Number::Form::Scaled: return *decimalToDouble(currencyDecimal(n.whole));
        case Number::Form::Floating: return n.floating;
    }
    return 0;
}

std::optional<float> singleOf(const Number& n) {
    // Straight from decimal to float, since a stop at double on the way could round a second time.
    if (n.form == Number::Form::Scaled) return decimalToFloat(currencyDecimal(n.whole));
    const double x = doubleOf(n);
    // Infinities and NaN pass through as they are. Finite values beyond FLT_MAX must not reach
    // this cast, because converting a double outside float's range is undefined.
    if (!std::isfinite(x) || std::fabs(x) <= FLT_MAX) return static_cast<float>(x);
    // Beyond FLT_MAX but below the halfway point to the next power of two it rounds to FLT_MAX.
    if (std::fabs(x) < static_cast<double>(FLT_MAX) + 0x1p103) return std::copysign(FLT_MAX, x);
    return std::nullopt;
}

}  // namespace

// The order of the checks matters: Null stays Null for every type, a matching kind is returned
// unchanged (so Text into Memo costs nothing more), and a Text target takes any kind before the
// numeric rules can refuse it.
Value convertValue(const Value& value, DataType type, std::string_view fieldName) {
    if (value.isNull()) return Value{};
    const Value::Kind target = kindOfType(type);
    if (value.kind() == target) return value;
    if (target == Value::Kind::Text) return Value::text(textOf(value));
    if (value.kind() == Value::Kind::Text) return valueFromText(value.asText(), type, fieldName);
    const bool sourceIsNumber =
        value.kind() != Value::Kind::Binary && value.kind() != Value::Kind::Guid;
    const bool targetIsNumber = target != Value::Kind::Binary && target != Value::Kind::Guid;
    // Binary and Guid convert only to themselves or to text, so Binary into Guid fails here too.
    // Past this line the source has a numeric form.
    if (!sourceIsNumber || !targetIsNumber) throwConversionFailed(textOf(value), type, fieldName);

    const Number n = numberOf(value);
    switch (type) {
        // Tests the unrounded number, so 0.3 becomes true although it would round to 0 as a Byte.
        case DataType::Boolean: return Value::boolean(!isZero(n));
        case DataType::Byte:
            if (auto w = wholeOf(n, 0, 255)) return Value::byte(static_cast<uint8_t>(*w));
            break;
        case DataType::Integer:
            if (auto w = wholeOf(n, -32768, 32767)) return Value::integer(static_cast<int16_t>(*w));
            break;
        case DataType::Long:
            if (auto w = wholeOf(n, INT32_MIN, INT32_MAX)) {
                return Value::longInt(static_cast<int32_t>(*w));
            }
            break;
        case DataType::Currency:
            if (auto s = scaledOf(n)) return Value::currency(Currency{*s});
            break;
        case DataType::Single:
            if (auto f = singleOf(n)) return Value::single(*f);
            break;
        case DataType::Double: return Value::dbl(doubleOf(n));
        // The number is taken as the day count without rounding to seconds: 1.5 is noon on
        // 1899-12-31.
        case DataType::Date: return Value::date(DateTime{doubleOf(n)});
        default: break;
    }
    throwConversionFailed(textOf(value), type, fieldName, true);
}

}  // namespace tabrook

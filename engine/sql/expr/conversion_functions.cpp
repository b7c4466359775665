// Conversion functions: CStr, CInt, CLng, CSng, CDbl, CCur, CDate, CBool, CByte. Null raises 94;
// whole-number targets round half to even; a number outside the target raises 6.
#include <strings.h>
#include <cfloat>
#include <cmath>
#include <string>

#include "engine/sql/expr/expr_values.h"
#include "engine/sql/expr/function_families.h"
#include "engine/value/engine_error.h"
#include "engine/value/number_text.h"

namespace tabrook::sql {

namespace {

using Args = std::span<const Value>;

// Returns a reference into the argument list, not a copy, so it is good only as long as the
// arguments are. The functions below call it first, so that Null raises error 94 before any
// conversion starts.
const Value& present(Args a, const char* function) {
    if (a[0].isNull())
        fail(err::InvalidUseOfNull, std::string("invalid use of Null in ") + function);
    return a[0];
}

[[noreturn]] void overflow(const char* function) {
    fail(err::Overflow, std::string("overflow in ") + function + ": the value does not fit");
}

// The number a conversion starts from: text may also hold a date.
double sourceNumber(const Value& v, const char* function) {
    // A reading as a number wins; the date is tried only when that fails. If both fail, numberOf
    // below raises the type mismatch with the function's name.
    if (v.kind() == Value::Kind::Text && !numberFromWholeText(v.asText())) {
        if (auto date = dateFromText(v.asText())) return date->days;
    }
    return numberOf(v, function);
}

// The rounding function is a template argument, so one body serves each of the targets.
// sourceNumber stays outside the try: its errors for unreadable text must keep their own number,
// and only a failure in Round turns into overflow.
template <typename T, T (*Round)(double)>
T rounded(const Value& v, const char* function) {
    const double d = sourceNumber(v, function);
    try {
        return Round(d);
    } catch (const EngineError&) {
        overflow(function);
    }
}

Value cStr(Args a, const EvalContext&) {
    // vbaText gives an empty string for Null, so present has to stop Null before it gets there.
    return Value::text(vbaText(present(a, "CStr"), "CStr"));
}

Value cInt(Args a, const EvalContext&) {
    return Value::integer(rounded<int16_t, roundToInteger>(present(a, "CInt"), "CInt"));
}

Value cLng(Args a, const EvalContext&) {
    return Value::longInt(rounded<int32_t, roundToLong>(present(a, "CLng"), "CLng"));
}

Value cByte(Args a, const EvalContext&) {
    return Value::byte(rounded<uint8_t, roundToByte>(present(a, "CByte"), "CByte"));
}

Value cCur(Args a, const EvalContext&) {
    const Value& v = present(a, "CCur");
    // Returned as it is, because a trip through double could lose the last digits of a large
    // amount.
    if (v.kind() == Value::Kind::Currency) return v;
    return Value::currency(rounded<Currency, roundToCurrency>(v, "CCur"));
}

Value cSng(Args a, const EvalContext&) {
    const double d = sourceNumber(present(a, "CSng"), "CSng");
    // Tested before the cast, since casting a finite double beyond the float range is undefined:
    // 1E+39 raises overflow here. Infinity and NaN exist as floats and pass.
    if (std::isfinite(d) && std::fabs(d) > FLT_MAX) overflow("CSng");
    return Value::single(static_cast<float>(d));
}

Value cDbl(Args a, const EvalContext&) {
    return Value::dbl(sourceNumber(present(a, "CDbl"), "CDbl"));
}

Value cDate(Args a, const EvalContext&) {
    return Value::date(dateArgument(present(a, "CDate"), "CDate"));
}

// Beyond the two words, in any case, text must read as a number; a date in text is not accepted,
// because numberOf is called without sourceNumber. Nothing is rounded, so "0.5" gives True.
Value cBool(Args a, const EvalContext&) {
    const Value& v = present(a, "CBool");
    if (v.kind() == Value::Kind::Boolean) return v;
    if (v.kind() == Value::Kind::Text) {
        const std::string& t = v.asText();
        if (strcasecmp(t.c_str(), "true") == 0) return Value::boolean(true);
        if (strcasecmp(t.c_str(), "false") == 0) return Value::boolean(false);
    }
    return Value::boolean(numberOf(v, "CBool") != 0);
}

// Each row holds the name, the least and greatest number of arguments, the result type and the
// function. The functions read a[0] without checking the count.
const FunctionInfo kConversionFunctions[] = {
    {"CStr", 1, 1, fixedType<DataType::Text>, cStr},
    {"CInt", 1, 1, fixedType<DataType::Integer>, cInt},
    {"CLng", 1, 1, fixedType<DataType::Long>, cLng},
    {"CSng", 1, 1, fixedType<DataType::Single>, cSng},
    {"CDbl", 1, 1, fixedType<DataType::Double>, cDbl},
    {"CCur", 1, 1, fixedType<DataType::Currency>, cCur},
    {"CDate", 1, 1, fixedType<DataType::Date>, cDate},
    {"CBool", 1, 1, fixedType<DataType::Boolean>, cBool},
    {"CByte", 1, 1, fixedType<DataType::Byte>, cByte},
};

}  // namespace

// The span points at a constant table with static lifetime, so callers may keep it.
std::span<const FunctionInfo> conversionFunctions() {
    return kConversionFunctions;
}

}  // namespace tabrook::sql

// Numeric functions: Int (toward minus infinity), Fix (toward zero), Abs, Sgn, Sqr. Int, Fix and
// Abs keep the argument's numeric type (Boolean -> Integer, Text -> Double).
#include <cmath>
#include <string>

#include "engine/sql/expr/expr_values.h"
#include "engine/sql/expr/function_families.h"
#include "engine/sql/expr/operator_parts.h"
#include "engine/value/engine_error.h"

namespace tabrook::sql {

namespace {

using Args = std::span<const Value>;

// Provides the rounding and sign functions and the square root, published as a table of function
// entries. Each one returns Null for a Null argument before it converts anything. Int and Fix
// share roundInKind, which rounds within the value's own kind so that the result agrees with the
// type declared through sameNumericType; Abs keeps the kind in the same way, while Sgn and Sqr go
// through a Double.
DataType sameNumericType(std::span<const DataType> args) {
    const DataType t = operandType(args[0]);
    return isNumberType(t) ? t : DataType::Double;
}

// A plain function of one signature, since the overloaded std::floor is awkward to pass as a
// template argument.
double floorOf(double x) {
    return std::floor(x);
}
double truncOf(double x) {
    return std::trunc(x);
}

// Applies a rounding to the value in its own kind: toward minus infinity (Int) or zero (Fix).
template <double (*Round)(double), bool TowardMinusInfinity>
Value roundInKind(const Value& v, const char* function) {
    switch (v.kind()) {
        case Value::Kind::Boolean:
            return Value::integer(v.asBoolean() ? -1 : 0);
        case Value::Kind::Byte:
        case Value::Kind::Integer:
        case Value::Kind::Long:
            return v;
        case Value::Kind::Currency: {
            const int64_t s = v.asCurrency().scaled;
            // Currency is an integer count of ten-thousandths, so it is rounded without going
            // through a Double. Division truncates toward zero: -1.5 is -15000 and gives -1, which
            // Int lowers to -2 because of the negative remainder, while Fix keeps -1.
            int64_t whole = s / 10000;
            if (TowardMinusInfinity && s % 10000 < 0) --whole;
            int64_t scaled = 0;
            // Near the lowest Currency value, stepping down to the next whole number can leave the
            // 64-bit range.
            if (__builtin_mul_overflow(whole, int64_t{10000}, &scaled))
                fail(err::Overflow, std::string("overflow in ") + function);
            return Value::currency(Currency{scaled});
        }
        case Value::Kind::Single:
            return Value::single(static_cast<float>(Round(v.asSingle())));
        case Value::Kind::Date:
            return Value::date(DateTime{Round(v.asDate().days)});
        default:
            return Value::dbl(Round(numberOf(v, function)));
    }
}

Value intOf(Args a, const EvalContext&) {
    if (a[0].isNull()) return Value();
    return roundInKind<floorOf, true>(a[0], "Int");
}

Value fixOf(Args a, const EvalContext&) {
    if (a[0].isNull()) return Value();
    return roundInKind<truncOf, false>(a[0], "Fix");
}

Value absOf(Args a, const EvalContext&) {
    if (a[0].isNull()) return Value();
    Value v = a[0];
    // Text and Boolean are converted before the comparison, so the result has the declared type:
    // "-3" gives the Double 3 and True gives the Integer 1.
    if (v.kind() == Value::Kind::Text) v = Value::dbl(numberOf(v, "Abs"));
    if (v.kind() == Value::Kind::Boolean) v = Value::integer(v.asBoolean() ? -1 : 0);
    // A Byte has no sign, so it is returned as it is.
    if (v.kind() == Value::Kind::Byte) return v;
    return compareValues(v, Value::integer(0)) < 0 ? negate(v) : v;
}

Value sgnOf(Args a, const EvalContext&) {
    if (a[0].isNull()) return Value();
    const double d = numberOf(a[0], "Sgn");
    return Value::integer(static_cast<int16_t>(d > 0 ? 1 : d < 0 ? -1 : 0));
}

Value sqrOf(Args a, const EvalContext&) {
    if (a[0].isNull()) return Value();
    const double d = numberOf(a[0], "Sqr");
    // Checked before the call, as std::sqrt would return NaN for a negative number instead of
    // raising an error.
    if (d < 0) invalidArgument("Sqr", "needs a number of 0 or more");
    return Value::dbl(std::sqrt(d));
}

const FunctionInfo kMathFunctions[] = {
    {"Int", 1, 1, sameNumericType, intOf},
    {"Fix", 1, 1, sameNumericType, fixOf},
    {"Abs", 1, 1, sameNumericType, absOf},
    {"Sgn", 1, 1, fixedType<DataType::Integer>, sgnOf},
    {"Sqr", 1, 1, fixedType<DataType::Double>, sqrOf},
};

}  // namespace

std::span<const FunctionInfo> mathFunctions() {
    return kMathFunctions;
}

}  // namespace tabrook::sql

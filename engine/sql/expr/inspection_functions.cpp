// IIf and the tests IsNull, IsNumeric, IsDate.
#include "engine/sql/expr/expr_values.h"
#include "engine/sql/expr/function_families.h"
#include "engine/sql/expr/operator_parts.h"
#include "engine/sql/expr/operators.h"

namespace tabrook::sql {

namespace {

using Args = std::span<const Value>;

// Implements the conditional IIf and three type tests, and publishes them as a table of function
// entries. For IIf the result type comes from the declared types of both branches, while the value
// is one branch passed on unconverted. numericRank orders the numeric types for that choice, with
// -1 for types that are not numeric.
int numericRank(DataType t) {
    switch (t) {
        case DataType::Boolean:
            return 0;
        case DataType::Byte:
            return 1;
        case DataType::Integer:
            return 2;
        case DataType::Long:
            return 3;
        case DataType::Single:
            return 4;
        case DataType::Double:
            return 5;
        case DataType::Currency:
            return 6;
        default:
            return -1;
    }
}

DataType iifType(std::span<const DataType> args) {
    const DataType a = args[1], b = args[2];
    if (a == b) return a;
    if (isTextType(a) && isTextType(b)) return DataType::Memo;
    const int ra = numericRank(a), rb = numericRank(b);
    if (ra >= 0 && rb >= 0) {
        // The one pair where the higher rank is not enough: a Single has 24 bits of precision and
        // cannot hold a Long such as 16777217, so both widen to Double.
        if ((a == DataType::Long && b == DataType::Single) ||
            (a == DataType::Single && b == DataType::Long))
            return DataType::Double;
        // Currency ranks highest, so Double with Currency gives Currency.
        return ra >= rb ? a : b;
    }
    return DataType::Text;
}

Value iif(Args a, const EvalContext&) {
    return isTrue(a[0]) ? a[1] : a[2];
}

Value isNull(Args a, const EvalContext&) {
    return Value::boolean(a[0].isNull());
}

Value isNumeric(Args a, const EvalContext&) {
    const Value& v = a[0];
    // Text counts as numeric only if all of it reads as a number.
    if (v.kind() == Value::Kind::Text)
        return Value::boolean(numberFromWholeText(v.asText()).has_value());
    // Dates are excluded explicitly, so a date value is not numeric here.
    return Value::boolean(isNumberKind(v.kind()) && v.kind() != Value::Kind::Date);
}

Value isDate(Args a, const EvalContext&) {
    const Value& v = a[0];
    if (v.kind() == Value::Kind::Text) return Value::boolean(dateFromText(v.asText()).has_value());
    return Value::boolean(v.kind() == Value::Kind::Date);
}

const FunctionInfo kInspectionFunctions[] = {
    {"IIf", 3, 3, iifType, iif},
    {"IsNull", 1, 1, fixedType<DataType::Boolean>, isNull},
    {"IsNumeric", 1, 1, fixedType<DataType::Boolean>, isNumeric},
    {"IsDate", 1, 1, fixedType<DataType::Boolean>, isDate},
};

}  // namespace

std::span<const FunctionInfo> inspectionFunctions() {
    return kInspectionFunctions;
}

}  // namespace tabrook::sql

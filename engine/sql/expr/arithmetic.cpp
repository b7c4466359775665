// Arithmetic operators with the original's promotion: the wider operand type, widening on
// overflow (Byte -> Integer -> Long -> Double, Single -> Double), Date arithmetic, exact Currency.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/sql/expr/expr_values.h"
#include "engine/sql/expr/operator_parts.h"
#include "engine/value/engine_error.h"
#include "engine/value/number_text.h"

namespace tabrook::sql {

namespace {

int rankOf(DataType type) {
    switch (type) {
        case DataType::Byte:
            return 0;
        case DataType::Integer:
            return 1;
        case DataType::Long:
            return 2;
        case DataType::Single:
            return 3;
        case DataType::Double:
            return 4;
        case DataType::Currency:
            return 5;
        default:
            return 4;
    }
}

// Boolean is not listed because callers pass types through operandType first, which makes it
// Integer.
bool isWhole(DataType type) {
    return type == DataType::Byte || type == DataType::Integer || type == DataType::Long;
}

// The type two numeric operand types compute in (neither is Date).
DataType widerType(BinaryOp op, DataType a, DataType b) {
    // A Single has 24 significant bits and cannot hold each Long, 16777217 for one, so the pair
    // computes in Double although Single ranks higher.
    if ((a == DataType::Long && b == DataType::Single) ||
        (a == DataType::Single && b == DataType::Long))
        return DataType::Double;
    // Only multiplication leaves Currency for Double here; adding or subtracting a Double stays in
    // Currency, which ranks highest.
    if (op == BinaryOp::Multiply && (a == DataType::Currency || b == DataType::Currency) &&
        (a == DataType::Double || a == DataType::Single || b == DataType::Double ||
         b == DataType::Single))
        return DataType::Double;
    return rankOf(a) >= rankOf(b) ? a : b;
}

// The operand type of a runtime value in arithmetic: text must hold a number (13 otherwise).
DataType valueOperandType(const Value& v, const char* opName) {
    // Text is converted only to raise the error early; the number is read again when computing.
    // Text counts as Double whatever it holds, so "2" + 3 gives the Double 5.
    if (v.kind() == Value::Kind::Text) {
        (void)numberOf(v, std::string("operator ") + opName);
        return DataType::Double;
    }
    if (!isNumberKind(v.kind())) {
        fail(err::TypeMismatch, std::string("type mismatch: operator ") + opName + " cannot use " +
                                    dataTypeName(typeOfKind(v.kind())) + " data");
    }
    return operandType(typeOfKind(v.kind()));
}

// True counts as -1, so True + True is -2. Callers check for a whole kind first, so the 0 at the
// end is not a result they rely on.
int64_t wholeOf(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Boolean:
            return v.asBoolean() ? -1 : 0;
        case Value::Kind::Byte:
            return v.asByte();
        case Value::Kind::Integer:
            return v.asInteger();
        case Value::Kind::Long:
            return v.asLong();
        default:
            return 0;
    }
}

// A whole-number result in `type` or the next wider type it fits in.
Value wholeResult(int64_t r, DataType type) {
    // Starts at `type` and only widens: Byte 200 + 100 gives Integer 300, Byte 3 - 5 gives Integer
    // -2, and Integer 30000 + 30000 gives Long 60000. A Long 1 + 1 stays Long.
    if (type == DataType::Byte && r >= 0 && r <= 255) return Value::byte(static_cast<uint8_t>(r));
    if (type != DataType::Long && r >= INT16_MIN && r <= INT16_MAX)
        return Value::integer(static_cast<int16_t>(r));
    if (r >= INT32_MIN && r <= INT32_MAX) return Value::longInt(static_cast<int32_t>(r));
    return Value::dbl(static_cast<double>(r));
}

// Marked noreturn so that functions ending in it, such as scaledOf, need no return value there.
[[noreturn]] void overflow(const char* opName) {
    fail(err::Overflow, std::string("overflow in operator ") + opName);
}

// An infinity or NaN is reported as an overflow of the operator.
Value doubleResult(double r, const char* opName) {
    if (!std::isfinite(r)) overflow(opName);
    return Value::dbl(r);
}

Value floatResult(double r, const char* opName) {
    if (!std::isfinite(r)) overflow(opName);
    // The result was computed in double, so one too large for a Single can still be given as a
    // Double: 3E38 * 10 comes back as 3E39.
    if (std::fabs(r) > FLT_MAX) return Value::dbl(r);
    return Value::single(static_cast<float>(r));
}

int64_t scaledOf(const Value& v, const char* opName) {
    if (v.kind() == Value::Kind::Currency) return v.asCurrency().scaled;
    // Read outside the try, so an error about the value itself keeps its own number; only a failed
    // conversion to Currency becomes an overflow.
    const double d = numberOf(v, opName);
    try {
        return roundToCurrency(d).scaled;
    } catch (const EngineError&) {
        overflow(opName);
    }
}

// Rounds half to even an __int128 quotient of a / 10000.
int64_t roundedQuotient(__int128 product, const char* opName) {
    // Both factors were scaled by 10000, so their product carries the scale twice and one must be
    // divided out. 1.5 * 0.0001 is 15000 * 1: q is 1 and rem 5000, a tie, and the odd 1 goes up to
    // 2, that is 0.0002.
    __int128 q = product / 10000, rem = product % 10000;
    if (rem < 0) rem = -rem;
    // The sign is taken from the product because q may be 0.
    if (rem > 5000 || (rem == 5000 && (q & 1))) q += product < 0 ? -1 : 1;
    if (q > INT64_MAX || q < INT64_MIN) overflow(opName);
    return static_cast<int64_t>(q);
}

// Only +, - and * arrive here, as arithmetic handles the other operators before it chooses a type.
Value currencyArithmetic(BinaryOp op, const Value& l, const Value& r, const char* opName) {
    int64_t out = 0;
    if (op == BinaryOp::Multiply) {
        // Widened to 128 bits before multiplying, since two 64-bit factors can overflow 64 bits
        // although the quotient fits.
        const __int128 product = static_cast<__int128>(scaledOf(l, opName)) * scaledOf(r, opName);
        out = roundedQuotient(product, opName);
    } else {
        const int64_t a = scaledOf(l, opName), b = scaledOf(r, opName);
        const bool bad = op == BinaryOp::Add ? __builtin_add_overflow(a, b, &out)
                                             : __builtin_sub_overflow(a, b, &out);
        if (bad) overflow(opName);
    }
    return Value::currency(Currency{out});
}

// Dates are computed as their number of days. The difference of two dates is a plain Double, while
// a date plus or minus a number is a Date again.
Value dateArithmetic(BinaryOp op, const Value& l, const Value& r, const char* opName) {
    const double a = numberOf(l, opName), b = numberOf(r, opName);
    const bool bothDates = l.kind() == Value::Kind::Date && r.kind() == Value::Kind::Date;
    switch (op) {
        case BinaryOp::Add:
            return Value::date(checkedDate(a + b, "operator +"));
        case BinaryOp::Subtract:
            if (bothDates) return doubleResult(a - b, opName);
            return Value::date(checkedDate(a - b, "operator -"));
        default:
            return doubleResult(a * b, opName);
    }
}

// Whole kinds are used as they are and other values are rounded to a Long first. An overflow in
// the rounding is raised again under the operator's name; other errors pass through.
int64_t roundedWhole(const Value& v, const char* opName) {
    if (isWhole(operandType(typeOfKind(v.kind()))) && v.kind() != Value::Kind::Text)
        return wholeOf(v);
    try {
        return roundToLong(numberOf(v, opName));
    } catch (const EngineError& e) {
        if (e.number == err::Overflow) overflow(opName);
        throw;
    }
}

Value integerDivision(BinaryOp op, const Value& l, const Value& r, DataType lt, DataType rt) {
    const char* opName = op == BinaryOp::Mod ? "Mod" : "\\";
    const int64_t a = roundedWhole(l, opName), b = roundedWhole(r, opName);
    // Tested after rounding, so a fractional divisor that rounds to 0 fails too.
    if (b == 0) fail(err::DivisionByZero, std::string("division by zero in operator ") + opName);
    const DataType type = isWhole(lt) && isWhole(rt) ? widerType(op, lt, rt) : DataType::Long;
    return wholeResult(op == BinaryOp::Mod ? a % b : a / b, type);
}

Value power(const Value& l, const Value& r) {
    const double a = numberOf(l, "operator ^"), b = numberOf(r, "operator ^");
    // A negative base with a fractional exponent has no real result, and 0 to a negative power is
    // infinite. Both are caught here so that they count as an invalid call, not as the overflow
    // doubleResult would report.
    if ((a < 0 && b != std::trunc(b)) || (a == 0 && b < 0))
        fail(err::InvalidProcedureCall, "invalid procedure call: operator ^ with these operands");
    return doubleResult(std::pow(a, b), "^");
}

const char* nameOf(BinaryOp op) {
    return binaryOpName(op);
}

}  // namespace

DataType operandType(DataType type) {
    if (type == DataType::Boolean) return DataType::Integer;
    if (type == DataType::Memo) return DataType::Text;
    return type;
}

// Foretells the type arithmetic computes in, following the same order of cases.
DataType arithmeticType(BinaryOp op, DataType left, DataType right) {
    DataType l = operandType(left), r = operandType(right);
    switch (op) {
        case BinaryOp::Divide:
        case BinaryOp::Power:
            return DataType::Double;
        case BinaryOp::IntDivide:
        case BinaryOp::Mod:
            return isWhole(l) && isWhole(r) ? widerType(op, l, r) : DataType::Long;
        default:
            break;
    }
    if (op == BinaryOp::Add && l == DataType::Text && r == DataType::Text) return DataType::Text;
    // Text, when not joined to other text, counts as Double, as valueOperandType treats it at run
    // time.
    if (!isNumberType(l)) l = DataType::Double;
    if (!isNumberType(r)) r = DataType::Double;
    if (l == DataType::Date || r == DataType::Date) {
        if (op == BinaryOp::Multiply) return DataType::Double;
        if (op == BinaryOp::Subtract && l == DataType::Date && r == DataType::Date)
            return DataType::Double;
        return DataType::Date;
    }
    return widerType(op, l, r);
}

Value arithmetic(BinaryOp op, const Value& l, const Value& r) {
    const char* opName = nameOf(op);
    // Has to come before the operand checks, which demand that text hold a number: "1" + "2" is
    // "12", and "a" + "b" is no error.
    if (op == BinaryOp::Add && l.kind() == Value::Kind::Text && r.kind() == Value::Kind::Text)
        return Value::text(l.asText() + r.asText());
    // Both operands are checked before any operator runs, so text that is no number is reported
    // ahead of a division by zero.
    const DataType lt = valueOperandType(l, opName), rt = valueOperandType(r, opName);
    switch (op) {
        case BinaryOp::Divide: {
            const double b = numberOf(r, "operator /");
            if (b == 0) fail(err::DivisionByZero, "division by zero in operator /");
            return doubleResult(numberOf(l, "operator /") / b, "/");
        }
        case BinaryOp::IntDivide:
        case BinaryOp::Mod:
            return integerDivision(op, l, r, lt, rt);
        case BinaryOp::Power:
            return power(l, r);
        default:
            break;
    }
    if (lt == DataType::Date || rt == DataType::Date) return dateArithmetic(op, l, r, opName);
    const DataType type = widerType(op, lt, rt);
    if (isWhole(type)) {
        // 64 bits are enough for any two operands of up to 32 bits: the largest product is 2 to
        // the power 62.
        const int64_t a = wholeOf(l), b = wholeOf(r);
        return wholeResult(op == BinaryOp::Add        ? a + b
                           : op == BinaryOp::Subtract ? a - b
                                                      : a * b,
                           type);
    }
    if (type == DataType::Currency) return currencyArithmetic(op, l, r, opName);
    const double a = numberOf(l, opName), b = numberOf(r, opName);
    const double result = op == BinaryOp::Add ? a + b : op == BinaryOp::Subtract ? a - b : a * b;
    return type == DataType::Single ? floatResult(result, opName) : doubleResult(result, opName);
}

DataType negateType(DataType operand) {
    const DataType t = operandType(operand);
    // A Byte has no negative values, so its negation is declared Integer.
    if (t == DataType::Byte) return DataType::Integer;
    if (!isNumberType(t)) return DataType::Double;
    return t;
}

Value negate(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Boolean:
        case Value::Kind::Byte:
        case Value::Kind::Integer:
            // Negated in 64 bits, then fitted: the Integer -32768 becomes the Long 32768, and
            // True, held as -1, becomes 1.
            return wholeResult(-wholeOf(v), DataType::Integer);
        case Value::Kind::Long:
            // The Long -2147483648 has no positive Long and comes out as a Double.
            return wholeResult(-wholeOf(v), DataType::Long);
        case Value::Kind::Currency:
            // The lowest 64-bit number has no positive counterpart, so negating it would overflow.
            if (v.asCurrency().scaled == INT64_MIN) overflow("-");
            return Value::currency(Currency{-v.asCurrency().scaled});
        case Value::Kind::Single:
            return Value::single(-v.asSingle());
        case Value::Kind::Double:
            return Value::dbl(-v.asDouble());
        case Value::Kind::Date:
            return Value::date(checkedDate(-v.asDate().days, "operator -"));
        default:
            return Value::dbl(-numberOf(v, "operator -"));
    }
}

}  // namespace tabrook::sql

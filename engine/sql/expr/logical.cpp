// And, Or, Xor, Eqv, Imp and Not: three-valued logic on Booleans and Null, bitwise on numbers
// (Byte, Integer or Long), with the original's Null rules for each.
#include <cstdint>
#include <optional>

#include "engine/sql/expr/expr_values.h"
#include "engine/sql/expr/operator_parts.h"
#include "engine/value/engine_error.h"
#include "engine/value/number_text.h"

namespace tabrook::sql {

namespace {

// Evaluates the logical operators in one of two ways. If both operands are Boolean or Null, they
// become optional truth values and go through threeValued; otherwise both are widened to integers,
// combined bit by bit and cut back to the wider operand's type. A number paired with Null gives a
// number only when that number alone fixes the result. True is -1 in the bitwise form, which keeps
// it consistent with the logical form.
bool isBooleanOrNull(const Value& v) {
    return v.isNull() || v.kind() == Value::Kind::Boolean;
}

std::optional<bool> truthOf(const Value& v) {
    if (v.isNull()) return std::nullopt;
    return v.asBoolean();
}

Value fromTruth(std::optional<bool> t) {
    return t ? Value::boolean(*t) : Value();
}

std::optional<bool> threeValued(BinaryOp op, std::optional<bool> a, std::optional<bool> b) {
    switch (op) {
        case BinaryOp::And:
            // An empty optional equals neither true nor false, so a Null operand passes this test
            // and reaches the next one. A deciding operand must be checked first: False And Null
            // is False, while True And Null is Null.
            if (a == false || b == false) return false;
            if (!a || !b) return std::nullopt;
            return true;
        case BinaryOp::Or:
            if (a == true || b == true) return true;
            if (!a || !b) return std::nullopt;
            return false;
        case BinaryOp::Xor:
            if (!a || !b) return std::nullopt;
            return *a != *b;
        case BinaryOp::Eqv:
            if (!a || !b) return std::nullopt;
            return *a == *b;
        default:  // Imp
            // Imp is "not a, or b": a False left side or a True right side settles it whatever the
            // other side is.
            if (a == false || b == true) return true;
            if (!a || !b) return std::nullopt;
            return false;
    }
}

// The width of a bitwise operand: Byte, Integer or Long.
DataType bitwiseType(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Byte:
            return DataType::Byte;
        case Value::Kind::Boolean:
        case Value::Kind::Integer:
            return DataType::Integer;
        // Other kinds, such as Double or numeric text, work as Long; bitsOf rounds them to a whole
        // number.
        default:
            return DataType::Long;
    }
}

int64_t bitsOf(const Value& v, const char* opName) {
    switch (v.kind()) {
        case Value::Kind::Boolean:
            // All bits set, so that True And 5 gives 5.
            return v.asBoolean() ? -1 : 0;
        case Value::Kind::Byte:
            return v.asByte();
        case Value::Kind::Integer:
            return v.asInteger();
        case Value::Kind::Long:
            return v.asLong();
        default:
            return roundToLong(numberOf(v, std::string("operator ") + opName));
    }
}

int64_t allOnes(DataType type) {
    // A Byte is widened without a sign, so its all-ones value is 255 and would not compare equal
    // to -1.
    return type == DataType::Byte ? 0xFF : -1;
}

Value bitsResult(int64_t bits, DataType type) {
    switch (type) {
        case DataType::Byte:
            // The mask removes the high bits that a complement sets: for two Bytes, 5 Eqv 5 gives
            // -1 in 64 bits and 255 here.
            return Value::byte(static_cast<uint8_t>(bits & 0xFF));
        case DataType::Integer:
            return Value::integer(static_cast<int16_t>(bits));
        default:
            return Value::longInt(static_cast<int32_t>(bits));
    }
}

DataType widerBitwise(DataType a, DataType b) {
    if (a == DataType::Long || b == DataType::Long) return DataType::Long;
    if (a == DataType::Integer || b == DataType::Integer) return DataType::Integer;
    return DataType::Byte;
}

}  // namespace

// Works out the result type from declared types alone, with the same widths that logical uses on
// values: Boolean counts as Integer beside a number, and types other than Byte, Boolean and
// Integer give Long.
DataType logicalType(DataType left, DataType right) {
    if (left == DataType::Boolean && right == DataType::Boolean) return DataType::Boolean;
    auto width = [](DataType t) {
        return t == DataType::Byte                                ? DataType::Byte
               : t == DataType::Boolean || t == DataType::Integer ? DataType::Integer
                                                                  : DataType::Long;
    };
    return widerBitwise(width(left), width(right));
}

Value logical(BinaryOp op, const Value& left, const Value& right) {
    // This test comes first, so that Null with Null, or Null with a Boolean, does not reach the
    // bitwise code.
    if (isBooleanOrNull(left) && isBooleanOrNull(right))
        return fromTruth(threeValued(op, truthOf(left), truthOf(right)));
    const char* opName = binaryOpName(op);
    if (left.isNull() || right.isNull()) {
        // One number with Null: the result is known only where the number decides it.
        const Value& known = left.isNull() ? right : left;
        const DataType type = bitwiseType(known);
        const int64_t bits = bitsOf(known, opName);
        // And is settled by 0 and Or by all ones, in the known operand's own type: 0 And Null is
        // 0, and -1 Or Null is -1. Xor and Eqv depend on both sides and end as Null.
        if (op == BinaryOp::And && bits == 0) return bitsResult(0, type);
        if (op == BinaryOp::Or && bits == allOnes(type)) return bitsResult(bits, type);
        // Imp is not symmetric, so the side of the Null matters: 0 Imp Null is all ones, but Null
        // Imp 0 is Null.
        if (op == BinaryOp::Imp && right.isNull() && bits == 0)
            return bitsResult(allOnes(type), type);
        if (op == BinaryOp::Imp && left.isNull() && bits == allOnes(type))
            return bitsResult(bits, type);
        return Value();
    }
    const DataType type = widerBitwise(bitwiseType(left), bitwiseType(right));
    const int64_t a = bitsOf(left, opName), b = bitsOf(right, opName);
    int64_t r = 0;
    switch (op) {
        case BinaryOp::And:
            r = a & b;
            break;
        case BinaryOp::Or:
            r = a | b;
            break;
        case BinaryOp::Xor:
            r = a ^ b;
            break;
        case BinaryOp::Eqv:
            r = ~(a ^ b);
            break;
        default:
            // The same rule as the logical Imp, applied to each bit: 5 Imp 3 is ~5 | 3, which is
            // -6 | 3 = -5.
            r = ~a | b;
            break;
    }
    return bitsResult(r, type);
}

Value logicalNot(const Value& operand) {
    if (operand.kind() == Value::Kind::Boolean) return Value::boolean(!operand.asBoolean());
    const DataType type = bitwiseType(operand);
    // The complement keeps the operand's width, so Not 5 is 250 for a Byte and -6 for an Integer.
    return bitsResult(~bitsOf(operand, "Not"), type);
}

}  // namespace tabrook::sql

// applyBinary / applyUnary: Null rules first, then the operator family; the static result types.
#include "engine/sql/expr/operators.h"

#include "engine/sql/expr/expr_values.h"
#include "engine/sql/expr/operator_parts.h"

namespace tabrook::sql {

namespace {

// Routes each operator to its family, once for values and once for static result types. Logical
// operators and & receive Nulls as they come; everything else has the Null result settled first,
// so arithmetic, comparison and Like see only non-Null operands. The range tests here rest on the
// declaration order of BinaryOp: an enumerator placed between Equal and GreaterEqual, or between
// And and Imp, joins that family.
bool isComparison(BinaryOp op) {
    return op >= BinaryOp::Equal && op <= BinaryOp::GreaterEqual;
}

bool isLogical(BinaryOp op) {
    return op >= BinaryOp::And && op <= BinaryOp::Imp;
}

}  // namespace

bool comparisonHolds(BinaryOp op, int order) {
    switch (op) {
        case BinaryOp::Equal:
            return order == 0;
        case BinaryOp::NotEqual:
            return order != 0;
        case BinaryOp::Less:
            return order < 0;
        case BinaryOp::LessEqual:
            return order <= 0;
        case BinaryOp::Greater:
            return order > 0;
        // GreaterEqual lands here, and so would an operator that is no comparison, so callers
        // check isComparison first.
        default:
            return order >= 0;
    }
}

const char* binaryOpName(BinaryOp op) {
    // Indexed by the enumerator's value, so the names must keep the order of BinaryOp.
    static const char* const kNames[] = {
        "+", "-",  "*", "/",  "\\",  "Mod", "^",   "&",   "=",   "<>",
        "<", "<=", ">", ">=", "And", "Or",  "Xor", "Eqv", "Imp", "Like"};
    return kNames[static_cast<int>(op)];
}

Value applyBinary(BinaryOp op, const Value& left, const Value& right) {
    // Comes before the Null test because a Null operand can still give a definite result, as in
    // False And Null.
    if (isLogical(op)) return logical(op, left, right);
    if (op == BinaryOp::Concat) {
        if (left.isNull() && right.isNull()) return Value();
        return Value::text(vbaText(left, "operator &") + vbaText(right, "operator &"));
    }
    if (left.isNull() || right.isNull()) return Value();
    if (isComparison(op)) return Value::boolean(comparisonHolds(op, compareValues(left, right)));
    if (op == BinaryOp::Like) {
        // Two texts are matched as stored, without the conversion the other kinds need.
        if (left.kind() == Value::Kind::Text && right.kind() == Value::Kind::Text)
            return Value::boolean(likeMatch(left.asText(), right.asText()));
        return Value::boolean(likeMatch(vbaText(left, "Like"), vbaText(right, "Like")));
    }
    return arithmetic(op, left, right);
}

Value applyUnary(UnaryOp op, const Value& operand) {
    if (operand.isNull()) return Value();
    return op == UnaryOp::Negate ? negate(operand) : logicalNot(operand);
}

DataType binaryResultType(BinaryOp op, DataType left, DataType right) {
    if (isComparison(op) || op == BinaryOp::Like) return DataType::Boolean;
    if (op == BinaryOp::Concat) return DataType::Text;
    if (isLogical(op)) return logicalType(left, right);
    return arithmeticType(op, left, right);
}

DataType unaryResultType(UnaryOp op, DataType operand) {
    if (op == UnaryOp::Negate) return negateType(operand);
    // Not has a single operand, which stands in for both sides.
    return logicalType(operand, operand);
}

}  // namespace tabrook::sql

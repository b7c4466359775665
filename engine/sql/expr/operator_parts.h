// The operator families behind applyBinary / applyUnary, one file each: arithmetic, comparison,
// logical (three-valued or bitwise). Operands are not Null unless the family says so.
#pragma once

#include <optional>

#include "engine/sql/expr/operators.h"

namespace tabrook::sql {

// + - * / \ Mod ^ on non-Null operands, and unary minus.
Value arithmetic(BinaryOp op, const Value& left, const Value& right);
Value negate(const Value& operand);
DataType arithmeticType(BinaryOp op, DataType left, DataType right);
DataType negateType(DataType operand);

// The order of two non-Null values for = <> < <= > >=; 3464 for kinds that do not compare.
int compareValues(const Value& left, const Value& right);
// Whether a comparison operator holds for that order (<0, 0, >0).
bool comparisonHolds(BinaryOp op, int order);

// And Or Xor Eqv Imp with Null operands allowed; Not on a non-Null operand.
Value logical(BinaryOp op, const Value& left, const Value& right);
Value logicalNot(const Value& operand);
DataType logicalType(DataType left, DataType right);

// Boolean -> Integer, Memo -> Text; other types as they are.
DataType operandType(DataType type);

}  // namespace tabrook::sql

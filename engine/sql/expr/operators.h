// The operators of the SQL engine's expressions, with the original engine's VBA-style semantics:
// Null propagation, numeric promotion, text compared case-insensitively in the General sort order.
// The parser builds Between, In and Is [Not] Null from these.
#pragma once

#include <string_view>

#include "engine/value/value.h"

namespace tabrook::sql {

enum class BinaryOp {
    Add,
    Subtract,
    Multiply,
    Divide,
    IntDivide,
    Mod,
    Power,
    Concat,
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    And,
    Or,
    Xor,
    Eqv,
    Imp,
    Like
};

enum class UnaryOp { Negate, Not };

// Operands. Boolean counts as Integer (-1/0) in arithmetic. Memo is Text. Numeric text converts to
// Double where a number is needed (other text: error 13); Binary and GUID take part only in the
// comparisons with their own kind and in & (error 13 otherwise).
//
// Numeric rank: Byte < Integer < Long < Single < Double < Currency. "Wider" below is the higher
// rank, except that Long with Single gives Double.
//
// Result types (binaryResultType / unaryResultType; a Null operand gives a Null value):
//   + - *         the wider operand type. Date + number, Date - number, Date + Date: Date;
//                 Date - Date: Double. Text + Text concatenates (Text); Text with a number: Double.
//                 Overflow widens the value as the original's variant arithmetic does:
//                 Byte -> Integer -> Long -> Double, Single -> Double; Double and Currency
//                 overflow raise 6. So a value may be wider than the reported static type.
//   /             Double (Currency / Currency too). Division by zero: 11.
//   \  Mod        operands rounded half to even to whole numbers first; Byte, Integer or Long as
//                 the wider operand, any other kind Long. Division by zero: 11.
//   ^             Double. A negative base with a fractional exponent, or 0 ^ negative: 5.
//   &             Text; one Null operand counts as "", both Null gives Null. Numbers in the form
//                 CStr gives them, Boolean "True"/"False".
//   = <> < <= > >=  Boolean or Null. Numbers (and Boolean, Date) by value across kinds; text by the
//                 General sort order, case-insensitive; text against a number or date converts the
//                 text, and text that does not convert is error 3464, as are other mixed kinds.
//   And Or Xor Eqv Imp  Boolean when both are Boolean (or Null), otherwise bitwise on the wider of
//                 Byte, Integer, Long (other kinds rounded to Long). Three-valued with Null:
//                 False And Null = False, True Or Null = True, False Imp Null = True,
//                 Null Imp True = True; otherwise Null.
//   Like          Boolean or Null; a non-text operand is taken in its CStr form.
//   - (unary)     the operand's type (Boolean -> Integer, Text -> Double); -(-32768) widens.
//   Not           Boolean for Boolean, bitwise for whole numbers (others rounded to Long); Null ->
//   Null.
Value applyBinary(BinaryOp op, const Value& left, const Value& right);
Value applyUnary(UnaryOp op, const Value& operand);
DataType binaryResultType(BinaryOp op, DataType left, DataType right);
DataType unaryResultType(UnaryOp op, DataType operand);

// The operator's name as errors show it ("+", "Mod", "Like").
const char* binaryOpName(BinaryOp op);

// The WHERE / HAVING / ON test: only a true value passes. Null is not true; a number is true when
// non-zero; numeric text by its number; other text, Binary and GUID raise 3464.
bool isTrue(const Value& condition);

// ORDER BY / GROUP BY / DISTINCT order: Nulls first, then numbers (Boolean, Byte ... Currency,
// Date) by value across kinds, then text case-insensitively in the General sort order (texts that
// differ only in case compare equal), then Binary bytewise, then GUID bytewise. Negative, 0 or
// positive. Never throws.
int compareForSort(const Value& a, const Value& b);

// Case-insensitive UTF-8 pattern match: * any run, ? one character, # one digit, [a-z] [!a-z]
// character lists and ranges ([*] [?] [#] match themselves). A malformed list ("[a-") raises 5.
bool likeMatch(std::string_view text, std::string_view pattern);

}  // namespace tabrook::sql

// The built-in functions of SQL expressions (IIf, Left, Format, CInt, DateAdd, ...), looked up by
// name. Each takes evaluated arguments; a Null argument gives Null unless noted below.
#pragma once

#include <span>
#include <string_view>

#include "engine/value/value.h"

namespace tabrook::sql {

// What a function may read besides its arguments: Now, Date and Time read `now`, one instant per
// statement.
struct EvalContext {
    DateTime now;
};

struct FunctionInfo {
    const char* name;  // as the original spells it ("InStr", "DateAdd")
    int minArgs;
    int maxArgs;
    DataType (*resultType)(std::span<const DataType> args);
    Value (*call)(std::span<const Value> args, const EvalContext& context);
};

// Case-insensitive; nullptr if unknown. Argument counts are checked by the caller against
// minArgs/maxArgs.
//
// Result types and notes (errors: 13 type mismatch, 5 bad argument, 6 overflow, 94 Null):
//   IIf(c, a, b)        the type a and b share; two numeric types: the wider; otherwise Text.
//                       The value is the chosen argument as it is, so a caller may evaluate
//                       only the condition and the chosen argument, as the original does in
//                       queries (IIf(X = 0, 0, 1 / X) raises no error there).
//   IsNull, IsNumeric, IsDate   Boolean (never Null).
//   Left Right Mid LTrim RTrim Trim UCase LCase Space String Chr Str   Text
//   Len, InStr          Long.      Asc   Integer (code page 1252 byte; "" is 5).
//   Val                 Double (Null is 94).   Format(x [, f])   Text.
//   CStr Text, CInt Integer, CLng Long, CSng Single, CDbl Double, CCur Currency, CDate Date,
//   CBool Boolean, CByte Byte. Null is 94; whole-number targets round half to even.
//   Int Fix Abs         the argument's numeric type (Boolean -> Integer, Text -> Double).
//   Sgn                 Integer.    Sqr   Double (negative is 5).
//   Date Time Now       Date.
//   Year Month Day Hour Minute Second Weekday DatePart   Integer.
//   DateAdd DateSerial TimeSerial DateValue   Date.    DateDiff   Long.
// Intervals of DateAdd/DateDiff/DatePart: "yyyy" "q" "m" "y" "d" "w" "ww" "h" "n" "s".
const FunctionInfo* findFunction(std::string_view name);

}  // namespace tabrook::sql

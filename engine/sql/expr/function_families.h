// The families of built-in functions, one file each, and the argument helpers they share.
// findFunction looks a name up in every family's table.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/sql/expr/functions.h"

namespace tabrook::sql {

std::span<const FunctionInfo> textFunctions();
std::span<const FunctionInfo> conversionFunctions();
std::span<const FunctionInfo> mathFunctions();
std::span<const FunctionInfo> dateFunctions();
std::span<const FunctionInfo> dateIntervalFunctions();
std::span<const FunctionInfo> inspectionFunctions();
std::span<const FunctionInfo> formatFunctions();

// A result type that does not depend on the arguments.
template <DataType T>
DataType fixedType(std::span<const DataType>) {
    return T;
}

// A whole-number argument, rounded half to even into Long range; Null raises 94, text that is
// not a number 13, a number outside Long 6.
int64_t wholeArgument(const Value& v, const char* function);

// A date argument: a Date, a number taken as a date, or text in a date form (13 otherwise).
DateTime dateArgument(const Value& v, const char* function);

// Raises 5 naming the function.
[[noreturn]] void invalidArgument(const char* function, const std::string& detail);

// Linear seconds from 1899-12-30 00:00 for a date value and back (the day part of negative
// values counts backwards, their time forwards, as dates are stored).
int64_t linearSeconds(DateTime value);
DateTime dateOfLinearSeconds(int64_t seconds);

}  // namespace tabrook::sql

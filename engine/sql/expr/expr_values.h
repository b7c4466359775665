// Helpers shared by the operators, functions and aggregates: the kinds of values as expression
// operands, numbers and dates read from operands and texts, and the CStr text form of a value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/value/value.h"

namespace tabrook::sql {

// The field type that holds a value of this kind (Null -> Long, which callers never ask for).
DataType typeOfKind(Value::Kind kind);

// Boolean, Byte, Integer, Long, Currency, Single, Double and Date.
bool isNumberKind(Value::Kind kind);
bool isNumberType(DataType type);
bool isTextType(DataType type);  // Text or Memo

// The number a numeric value stands for (Boolean -1/0, Date its day count); numeric text by its
// number. Other text, Binary and GUID raise 13 naming `where`.
double numberOf(const Value& value, std::string_view where);

// A text that is one number with optional blanks around it ("  -1.5e3 "); also &H / &O forms.
std::optional<double> numberFromWholeText(std::string_view text);

// A text in one of the date forms users type: m/d/yyyy, m/d/yy, yyyy-mm-dd, d mmm yyyy,
// mmm d, yyyy, with or without a time h:nn[:ss] [AM|PM], or a time alone.
std::optional<DateTime> dateFromText(std::string_view text);

// The day count of a date, checked against the valid years (6 otherwise).
DateTime checkedDate(double days, std::string_view where);

// CStr's form: Boolean "True"/"False", numbers in shortest form up to 15 significant digits
// (Single 7), dates as m/d/yyyy and h:nn:ss AM/PM, GUID in braces. Binary raises 13.
std::string vbaText(const Value& value, std::string_view where);
std::string vbaNumberText(double value, int significantDigits);
std::string vbaDateText(DateTime value);

// The code page 1252 bytes text comparison sorts by; a character it cannot hold as FF (after all).
std::string comparedTextBytes(std::string_view utf8);
// Case-insensitive compare of UTF-8 texts in the General sort order: negative, 0 or positive.
int compareTextValues(std::string_view a, std::string_view b);

// Throws EngineError(number, text).
[[noreturn]] void fail(int number, std::string text);

// UTF-8 to code points and back (invalid bytes are taken as Latin-1 characters).
std::u32string decodeUtf8(std::string_view text);
std::string encodeUtf8(std::u32string_view text);
char32_t foldCase(char32_t c);   // lower case of Latin letters (ASCII, Latin-1, Latin Extended-A)
char32_t upperCase(char32_t c);  // upper case of the same

}  // namespace tabrook::sql

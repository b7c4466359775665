// The built-in functions, family by family: each case calls a function by name with values and
// checks the value (or the error number) it gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sql/expr/functions.h"
#include "engine/value/date_time.h"
#include "engine/value/engine_error.h"
#include "engine/value/text_form.h"

namespace tabrook {
// gtest finds PrintTo through the namespace of its argument, so this overload has to stay in
// tabrook beside Value. Moved into the anonymous namespace below, it would no longer be picked up
// for failure messages. The kind is printed as its enum number next to the text because values of
// different kinds can read alike, as Integer 5 and Text "5" do.
void PrintTo(const Value& v, std::ostream* os) {
    *os << "kind " << static_cast<int>(v.kind()) << " \"" << textOf(v) << "\"";
}
}  // namespace tabrook

namespace tabrook::sql {
namespace {

// The parameter type sets the 16-bit range: -32768 and 10000 fit, but 40000 would be narrowed
// before Value saw it, so larger numbers go through L.
Value I(int16_t v) {
    return Value::integer(v);
}
Value L(int32_t v) {
    return Value::longInt(v);
}
Value D(double v) {
    return Value::dbl(v);
}
Value T(std::string v) {
    return Value::text(std::move(v));
}
// The argument counts ten-thousandths, so C(12345) is 1.2345 and C(15000) is 1.5. Writing the
// scaled integer keeps the amount exact, with no double rounded on the way.
Value C(int64_t scaled) {
    return Value::currency(Currency{scaled});
}
Value Yes() {
    return Value::boolean(true);
}
Value No() {
    return Value::boolean(false);
}
// A default-constructed Value is Null; the tables use it both as an argument and as an expected
// result.
const Value Null{};

// Day zero of the date count is 1899-12-30, which is why CDate of 36525.5 is expected to be noon
// on 1999-12-31. Results that are a time alone therefore fall on that day.
Value Dt(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
    return Value::date(dateTimeOf(DateParts{y, m, d, h, n, s}));
}

// 2024-02-29 13:45:30, a Thursday.
const EvalContext& context() {
    // A fixed clock, built once and passed to the functions by reference, lets Now, Date and Time
    // be compared with constants. Changing it means changing the first three rows of DateFunctions
    // too.
    static const EvalContext now{dateTimeOf(DateParts{2024, 2, 29, 13, 45, 30})};
    return now;
}

Value call(const char* name, std::vector<Value> args) {
    const FunctionInfo* f = findFunction(name);
    // A misspelt name throws runtime_error, which the EngineError handlers of expectCases and
    // expectErrors let through, so gtest fails the whole test and the rows after it do not run.
    // Without the check the null pointer would be dereferenced below.
    if (f == nullptr) throw std::runtime_error(std::string("no function ") + name);
    // These checks are non-fatal: a row with a wrong number of arguments is reported and the
    // function is still called. As the bounds come from the function's own entry, they also prove
    // that the entry admits the forms used in the tables, such as Mid with two arguments and with
    // three.
    EXPECT_GE(static_cast<int>(args.size()), f->minArgs) << name;
    EXPECT_LE(static_cast<int>(args.size()), f->maxArgs) << name;
    return f->call(args, context());
}

struct Case {
    const char* name;
    std::vector<Value> args;
    Value expected;
};

// In the tables, 5 stands for an argument with no valid meaning, 6 for a number outside the range
// of the target kind, 13 for a value that cannot be read as the kind needed and 94 for a Null
// where none is accepted.
struct ErrorCase {
    const char* name;
    std::vector<Value> args;
    int number;
};

void expectCases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        // Because c is a reference into the vector, its address minus that of the first element is
        // the row's index, counted from 0. Looping by value would make the subtraction
        // meaningless.
        SCOPED_TRACE(std::string(c.name) + " case #" + std::to_string(&c - &cases[0]));
        // Catching inside the loop turns an unexpected engine error into one failed row, and the
        // next row still runs.
        try {
            EXPECT_EQ(call(c.name, c.args), c.expected);
        } catch (const EngineError& e) {
            ADD_FAILURE() << "error " << e.number << ": " << e.text;
        }
    }
}

void expectErrors(const std::vector<ErrorCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " case #" + std::to_string(&c - &cases[0]));
        try {
            call(c.name, c.args);
            ADD_FAILURE() << "no error";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.number, c.number) << e.text;
            // The search is case-sensitive, so a row must spell the function's name as the error
            // text does, for example "Left" and not "left".
            EXPECT_NE(e.text.find(c.name), std::string::npos) << e.text;
        }
    }
}

TEST(SqlExprFunctions, NamesAreFoundCaseInsensitively) {
    ASSERT_NE(findFunction("iif"), nullptr);
    // The entry found carries the registered spelling, not the one the caller typed.
    EXPECT_STREQ(findFunction("DATEADD")->name, "DateAdd");
    EXPECT_EQ(findFunction("NoSuchFunction"), nullptr);
    // This loop proves presence alone; behaviour is left to the tables below. Streaming the name
    // tells which lookup failed.
    for (const char* name :
         {"IIf",        "IsNull",   "IsNumeric", "IsDate",  "Left",     "Right",    "Mid",
          "Len",        "InStr",    "UCase",     "LCase",   "Trim",     "LTrim",    "RTrim",
          "Space",      "String",   "Chr",       "Asc",     "Str",      "Val",      "Format",
          "CStr",       "CInt",     "CLng",      "CSng",    "CDbl",     "CCur",     "CDate",
          "CBool",      "CByte",    "Int",       "Fix",     "Abs",      "Sgn",      "Sqr",
          "Date",       "Time",     "Now",       "Year",    "Month",    "Day",      "Hour",
          "Minute",     "Second",   "Weekday",   "DateAdd", "DateDiff", "DatePart", "DateSerial",
          "TimeSerial", "DateValue"})
        EXPECT_NE(findFunction(name), nullptr) << name;
}

// Positions start at 1 and count characters, not bytes: "Ünïcödé" has length 7 though its UTF-8
// form takes 11 bytes, and Mid from 2 for 3 gives "nïc". Chr and Asc use the Windows-1252 numbers,
// where the euro sign is 128.
TEST(SqlExprFunctions, TextFunctions) {
    // InStr ignores case unless its fourth argument is 0, so "NA" is found in "banana" at 3 but
    // not with the 0. Its start argument comes first and is optional. Str puts a blank where a
    // minus would stand. Val skips blanks and stops at the first character it can't use, so "  1
    // 2.5abc" gives 12.5; four hex digits are read as a signed 16-bit number, making &HFFFF -1,
    // while &H100 stays 256.
    expectCases({
        {"Left", {T("Tabrook"), I(3)}, T("Tab")},
        {"Left", {T("ab"), I(5)}, T("ab")},
        {"Left", {Null, I(2)}, Null},
        {"Right", {T("Tabrook"), I(4)}, T("rook")},
        {"Mid", {T("Tabrook"), I(2), I(3)}, T("abr")},
        {"Mid", {T("Tabrook"), I(4)}, T("rook")},
        {"Mid", {T("abc"), I(9)}, T("")},
        {"Mid", {T("Ünïcödé"), I(2), I(3)}, T("nïc")},
        {"Len", {T("Ünïcödé")}, L(7)},
        {"Len", {I(1234)}, L(4)},
        {"Len", {Null}, Null},
        {"InStr", {T("banana"), T("NA")}, L(3)},
        {"InStr", {I(4), T("banana"), T("na")}, L(5)},
        {"InStr", {I(1), T("banana"), T("NA"), I(0)}, L(0)},
        {"InStr", {T("abc"), T("")}, L(1)},
        {"InStr", {T("abc"), Null}, Null},
        {"InStr", {I(9), T("abc"), T("c")}, L(0)},
        {"UCase", {T("straße é")}, T("STRAßE É")},
        {"LCase", {T("ÀBC")}, T("àbc")},
        {"Trim", {T("  a b  ")}, T("a b")},
        {"LTrim", {T("  a ")}, T("a ")},
        {"RTrim", {T("  a ")}, T("  a")},
        {"Space", {I(3)}, T("   ")},
        {"String", {I(3), T("xy")}, T("xxx")},
        {"String", {I(2), I(65)}, T("AA")},
        {"Chr", {I(65)}, T("A")},
        {"Chr", {I(128)}, T("€")},
        {"Asc", {T("€uro")}, I(128)},
        {"Asc", {T("a")}, I(97)},
        {"Str", {I(42)}, T(" 42")},
        {"Str", {D(-1.5)}, T("-1.5")},
        {"Str", {Null}, Null},
        {"Val", {T("  1 2.5abc")}, D(12.5)},
        {"Val", {T("&HFF")}, D(255)},
        {"Val", {T("&HFFFF")}, D(-1)},
        {"Val", {T("&H100")}, D(256)},
        {"Val", {T("abc")}, D(0)},
        {"Val", {T("-3e2x")}, D(-300)},
    });
    // Null is treated by argument: a Null text makes Left return Null, but a Null length raises
    // 94. Val and Chr refuse Null as well, whereas Str passes it on. Mid with start 0 fails
    // because positions start at 1.
    expectErrors({
        {"Left", {T("a"), I(-1)}, 5},
        {"Mid", {T("a"), I(0)}, 5},
        {"Left", {T("a"), Null}, 94},
        {"Chr", {I(256)}, 5},
        {"Asc", {T("")}, 5},
        {"Val", {Null}, 94},
        {"Chr", {Null}, 94},
        {"Space", {T("x")}, 13},
        {"Str", {T("abc")}, 13},
    });
}

TEST(SqlExprFunctions, ConversionsRoundHalfToEvenAndRefuseNull) {
    // A tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Currency rounds the same way
    // at its fourth decimal, so "0.00005", half a unit, becomes 0, and 1.23456 becomes 12346
    // units. Slashed dates are read month first. CStr hides binary noise, giving "0.3" for 0.1 +
    // 0.2, and leaves out the time at midnight.
    expectCases({
        {"CInt", {D(2.5)}, I(2)},
        {"CInt", {D(3.5)}, I(4)},
        {"CInt", {D(-2.5)}, I(-2)},
        {"CInt", {T(" 12 ")}, I(12)},
        {"CInt", {Yes()}, I(-1)},
        {"CLng", {D(1e9 + 0.5)}, L(1000000000)},
        {"CByte", {D(254.6)}, Value::byte(255)},
        {"CSng", {D(0.5)}, Value::single(0.5f)},
        {"CDbl", {C(12345)}, D(1.2345)},
        {"CCur", {D(1.23456)}, C(12346)},
        {"CCur", {T("0.00005")}, C(0)},
        {"CDate", {T("12/31/1999")}, Dt(1999, 12, 31)},
        {"CDate", {T("1999-12-31 10:30")}, Dt(1999, 12, 31, 10, 30)},
        {"CDate", {T("31 Dec 1999 3:04:05 PM")}, Dt(1999, 12, 31, 15, 4, 5)},
        {"CDate", {D(36525.5)}, Dt(1999, 12, 31, 12)},
        {"CBool", {I(5)}, Yes()},
        {"CBool", {T("false")}, No()},
        {"CBool", {T("0")}, No()},
        {"CStr", {D(0.1 + 0.2)}, T("0.3")},
        {"CStr", {D(1e20)}, T("1E+20")},
        {"CStr", {Yes()}, T("True")},
        {"CStr", {Dt(1999, 12, 31)}, T("12/31/1999")},
        {"CStr", {Dt(1999, 12, 31, 15, 4, 5)}, T("12/31/1999 3:04:05 PM")},
        {"CStr", {C(15000)}, T("1.5")},
    });
    // The range is tested after rounding: 32767.5 ties to the even 32768, one past the Integer
    // maximum, hence error 6. A day that does not exist, such as 2/30/2000, is refused here, while
    // DateSerial rolls it over into the next month.
    expectErrors({
        {"CInt", {Null}, 94},
        {"CStr", {Null}, 94},
        {"CInt", {D(32767.5)}, 6},
        {"CByte", {I(-1)}, 6},
        {"CSng", {D(1e300)}, 6},
        {"CLng", {T("abc")}, 13},
        {"CDate", {T("not a date")}, 13},
        {"CDate", {T("2/30/2000")}, 13},
        {"CBool", {T("maybe")}, 13},
    });
}

// Int goes down and Fix goes towards zero, so -2.5 gives -3 and -2, and the Currency -1.5 gives -2
// and -1. The exceptions to keeping the type are forced: Abs of -32768 needs a Long because an
// Integer ends at 32767, Abs of True is the Integer 1 because True counts as -1, and text is
// worked on as a Double.
TEST(SqlExprFunctions, NumericFunctionsKeepTheArgumentsType) {
    expectCases({
        {"Int", {D(-2.5)}, D(-3)},
        {"Fix", {D(-2.5)}, D(-2)},
        {"Int", {Value::single(2.7f)}, Value::single(2)},
        {"Int", {C(-15000)}, C(-20000)},
        {"Fix", {C(-15000)}, C(-10000)},
        {"Int", {I(7)}, I(7)},
        {"Int", {T("2.5")}, D(2)},
        {"Abs", {I(-32768)}, L(32768)},
        {"Abs", {C(-5)}, C(5)},
        {"Abs", {Yes()}, I(1)},
        {"Sgn", {D(-0.1)}, I(-1)},
        {"Sgn", {L(0)}, I(0)},
        {"Sqr", {I(16)}, D(4)},
        {"Sqr", {Null}, Null},
    });
    expectErrors({{"Sqr", {I(-1)}, 5}, {"Abs", {T("x")}, 13}});
}

TEST(SqlExprFunctions, InspectionFunctions) {
    // A Null condition makes IIf take its third argument, just as a false one does. IsDate looks
    // at the kind as well as the content: it says no to the Integer 5, although CDate accepts
    // plain numbers.
    expectCases({
        {"IIf", {Yes(), T("a"), I(1)}, T("a")},
        {"IIf", {Null, T("a"), I(1)}, I(1)},
        {"IIf", {I(0), T("a"), Null}, Null},
        {"IsNull", {Null}, Yes()},
        {"IsNull", {T("")}, No()},
        {"IsNumeric", {T(" 1.5e3 ")}, Yes()},
        {"IsNumeric", {T("1.5.3")}, No()},
        {"IsNumeric", {Null}, No()},
        {"IsNumeric", {C(1)}, Yes()},
        {"IsDate", {T("2/29/2024")}, Yes()},
        {"IsDate", {T("2/30/2024")}, No()},
        {"IsDate", {Dt(2000, 1, 1)}, Yes()},
        {"IsDate", {I(5)}, No()},
    });
    const FunctionInfo* iif = findFunction("IIf");
    // The static type is drawn from the two branches, not from the Boolean condition: Integer with
    // Long gives Long, Text with Double gives Text. The value itself is not converted to it, as
    // the row above that returns the Integer 1 beside a Text branch shows.
    const DataType intLong[] = {DataType::Boolean, DataType::Integer, DataType::Long};
    const DataType textNumber[] = {DataType::Boolean, DataType::Text, DataType::Double};
    EXPECT_EQ(iif->resultType(std::span<const DataType>(intLong)), DataType::Long);
    EXPECT_EQ(iif->resultType(std::span<const DataType>(textNumber)), DataType::Text);
}

// Weekdays run from Sunday as 1 unless a second argument names another first day, so Thursday is
// 5, or 4 counted from Monday. Dates before day zero have negative day numbers, where a plain C++
// remainder is negative too: 1800-01-01 is day -36522, which leaves -3, and three days back from
// Saturday is the expected Wednesday.
TEST(SqlExprFunctions, DateFunctions) {
    // DateSerial carries out-of-range parts over: 30 February 2024 becomes 1 March, day 0 of March
    // the last of February, and month 0 of 1850 December 1849. Small years are expanded, 99 to
    // 1999 and 5 to 2005. TimeSerial carries whole days likewise, so hour 25 lands on 1899-12-31
    // at 01:00 and hour -1 on 1899-12-29 at 23:00.
    expectCases({
        {"Now", {}, Dt(2024, 2, 29, 13, 45, 30)},
        {"Date", {}, Dt(2024, 2, 29)},
        {"Time", {}, Value::date(dateTimeOf(DateParts{1899, 12, 30, 13, 45, 30}))},
        {"Year", {Dt(1999, 12, 31)}, I(1999)},
        {"Month", {T("7/4/1776")}, I(7)},
        {"Day", {D(2)}, I(1)},
        {"Hour", {Dt(2000, 1, 1, 23, 59, 58)}, I(23)},
        {"Minute", {Dt(2000, 1, 1, 23, 59, 58)}, I(59)},
        {"Second", {Dt(2000, 1, 1, 23, 59, 58)}, I(58)},
        {"Year", {Null}, Null},
        {"Weekday", {Dt(2024, 2, 29)}, I(5)},
        {"Weekday", {Dt(2024, 2, 29), I(2)}, I(4)},  // Monday first
        {"Weekday", {Dt(1899, 12, 30)}, I(7)},
        {"Weekday", {Dt(1800, 1, 1)}, I(4)},  // a Wednesday
        {"DateSerial", {I(2024), I(2), I(30)}, Dt(2024, 3, 1)},
        {"DateSerial", {I(2024), I(13), I(1)}, Dt(2025, 1, 1)},
        {"DateSerial", {I(2024), I(3), I(0)}, Dt(2024, 2, 29)},
        {"DateSerial", {I(99), I(1), I(1)}, Dt(1999, 1, 1)},
        {"DateSerial", {I(5), I(1), I(1)}, Dt(2005, 1, 1)},
        {"DateSerial", {I(1850), I(0), I(1)}, Dt(1849, 12, 1)},
        {"TimeSerial",
         {I(13), I(30), I(0)},
         Value::date(dateTimeOf(DateParts{1899, 12, 30, 13, 30, 0}))},
        {"TimeSerial", {I(25), I(0), I(0)}, Dt(1899, 12, 31, 1)},
        {"TimeSerial", {I(-1), I(0), I(0)}, Dt(1899, 12, 29, 23)},
        {"DateValue", {T("12/31/1999 10:00")}, Dt(1999, 12, 31)},
        {"DateValue", {Dt(1850, 6, 1, 12)}, Dt(1850, 6, 1)},
    });
    expectErrors({
        {"DateSerial", {I(10000), I(1), I(1)}, 5},
        {"Year", {T("soon")}, 13},
        {"Weekday", {Dt(2000, 1, 1), I(8)}, 5},
    });
}

TEST(SqlExprFunctions, DateIntervals) {
    // Adding months or years clamps to the end of the month, so 31 January 1995 plus one month is
    // 28 February. DateDiff counts boundaries crossed, not time elapsed: 10:59 to 11:00 is one
    // hour. The interval "w" differs, counting full seven-day spans (13 days give 1), while "ww"
    // counts Sundays reached. Minutes are "n", as "m" means months.
    expectCases({
        {"DateAdd", {T("m"), I(1), Dt(1995, 1, 31)}, Dt(1995, 2, 28)},
        {"DateAdd", {T("yyyy"), I(1), Dt(2024, 2, 29)}, Dt(2025, 2, 28)},
        {"DateAdd", {T("q"), I(-1), Dt(2024, 1, 15)}, Dt(2023, 10, 15)},
        {"DateAdd", {T("d"), I(1), Dt(1899, 12, 29, 6)}, Dt(1899, 12, 30, 6)},
        {"DateAdd", {T("ww"), I(2), Dt(2024, 2, 20)}, Dt(2024, 3, 5)},
        {"DateAdd", {T("h"), I(12), Dt(2024, 2, 29, 13)}, Dt(2024, 3, 1, 1)},
        {"DateAdd", {T("N"), I(-90), Dt(2024, 1, 1)}, Dt(2023, 12, 31, 22, 30)},
        {"DateAdd", {T("s"), I(61), Dt(2024, 1, 1)}, Dt(2024, 1, 1, 0, 1, 1)},
        {"DateAdd", {T("d"), Null, Dt(2024, 1, 1)}, Null},
        {"DateDiff", {T("yyyy"), Dt(1999, 12, 31), Dt(2000, 1, 1)}, L(1)},
        {"DateDiff", {T("m"), Dt(2000, 1, 31), Dt(2000, 2, 1)}, L(1)},
        {"DateDiff", {T("q"), Dt(2000, 3, 31), Dt(2000, 4, 1)}, L(1)},
        {"DateDiff", {T("d"), Dt(2000, 1, 1, 23), Dt(2000, 1, 2, 1)}, L(1)},
        {"DateDiff", {T("d"), Dt(2000, 1, 10), Dt(2000, 1, 1)}, L(-9)},
        {"DateDiff", {T("w"), Dt(2024, 2, 1), Dt(2024, 2, 14)}, L(1)},
        {"DateDiff", {T("ww"), Dt(2024, 2, 24), Dt(2024, 2, 25)}, L(1)},  // Sat -> Sun
        {"DateDiff", {T("ww"), Dt(2024, 2, 25), Dt(2024, 3, 2)}, L(0)},
        {"DateDiff", {T("h"), Dt(2000, 1, 1, 10, 59), Dt(2000, 1, 1, 11, 0)}, L(1)},
        {"DateDiff", {T("n"), Dt(2000, 1, 1), Dt(2000, 1, 2)}, L(1440)},
        {"DateDiff", {T("s"), Dt(1899, 12, 29, 23), Dt(1899, 12, 30, 1)}, L(7200)},
        {"DatePart", {T("yyyy"), Dt(2024, 2, 29)}, I(2024)},
        {"DatePart", {T("q"), Dt(2024, 8, 1)}, I(3)},
        {"DatePart", {T("y"), Dt(2024, 3, 1)}, I(61)},
        {"DatePart", {T("w"), Dt(2024, 2, 29)}, I(5)},
        {"DatePart", {T("ww"), Dt(2024, 1, 6)}, I(1)},
        {"DatePart", {T("ww"), Dt(2024, 1, 7)}, I(2)},
        {"DatePart", {T("ww"), Dt(2021, 1, 1), I(2), I(2)}, I(53)},  // ISO-style: last week of 2020
        {"DatePart", {T("h"), Dt(2024, 2, 29, 13, 45, 30)}, I(13)},
        {"DatePart", {T("n"), Dt(2024, 2, 29, 13, 45, 30)}, I(45)},
    });
    // An unknown interval and a result beyond the last valid year, here 11000, both give 5. A Null
    // interval raises 94, although a Null count in DateAdd yields Null.
    expectErrors({
        {"DateAdd", {T("x"), I(1), Dt(2000, 1, 1)}, 5},
        {"DateAdd", {T("yyyy"), I(9000), Dt(2000, 1, 1)}, 5},
        {"DateDiff", {T("d"), T("x"), Dt(2000, 1, 1)}, 13},
        {"DatePart", {Null, Dt(2000, 1, 1)}, 94},
    });
}

TEST(SqlExprFunctions, FormatNamedFormatsAndPatterns) {
    // The one-digit month and day show whether a format pads with zeros, and the afternoon hour
    // separates 12-hour from 24-hour output. It is day 40 of the year (31 + 9), a Friday, in week
    // 6.
    const Value when = Dt(2024, 2, 9, 15, 4, 5);
    // Ties round away from zero here, unlike in CInt: 2.5 with "0" gives 3. In date patterns "mm"
    // after an hour means minutes. A trailing comma divides by 1000, so 1234567 shows as 1,235;
    // "%" multiplies by 100 unless escaped by a backslash. A second section receives the number
    // without its sign, and a negative that rounds to zero loses its minus. Text that reads as a
    // number is formatted as one; other text passes through a numeric pattern unchanged.
    expectCases({
        {"Format", {D(1234.5)}, T("1234.5")},
        {"Format", {D(1234.5), T("General Number")}, T("1234.5")},
        {"Format", {D(1234.5), T("Currency")}, T("$1,234.50")},
        {"Format", {D(-1234.5), T("Currency")}, T("($1,234.50)")},
        {"Format", {D(1234.567), T("Fixed")}, T("1234.57")},
        {"Format", {D(1234567.891), T("standard")}, T("1,234,567.89")},
        {"Format", {D(0.1234), T("Percent")}, T("12.34%")},
        {"Format", {D(12345), T("Scientific")}, T("1.23E+04")},
        {"Format", {I(0), T("Yes/No")}, T("No")},
        {"Format", {Yes(), T("True/False")}, T("True")},
        {"Format", {I(3), T("On/Off")}, T("On")},
        {"Format", {when, T("Short Date")}, T("2/9/2024")},
        {"Format", {when, T("Long Date")}, T("Friday, February 9, 2024")},
        {"Format", {when, T("Medium Date")}, T("09-Feb-24")},
        {"Format", {when, T("Short Time")}, T("15:04")},
        {"Format", {when, T("Long Time")}, T("3:04:05 PM")},
        {"Format", {when, T("General Date")}, T("2/9/2024 3:04:05 PM")},
        {"Format", {when, T("dd mmm yyyy")}, T("09 Feb 2024")},
        {"Format", {when, T("dddd d mmmm yy")}, T("Friday 9 February 24")},
        {"Format", {when, T("yyyy-mm-dd hh:nn:ss")}, T("2024-02-09 15:04:05")},
        {"Format", {when, T("h:mm a/p")}, T("3:04 p")},
        {"Format", {when, T("hh:mm AM/PM")}, T("03:04 PM")},
        {"Format", {when, T("\"Q\"q yyyy")}, T("Q1 2024")},
        {"Format", {when, T("y w ww")}, T("40 6 6")},
        {"Format", {T("2/9/2024"), T("mmmm")}, T("February")},
        {"Format", {D(1234567.891), T("#,###,##0.00")}, T("1,234,567.89")},
        {"Format", {D(0.5), T("#,###,##0.00")}, T("0.50")},
        {"Format", {D(2.5), T("0")}, T("3")},
        {"Format", {D(0.125), T("0.00")}, T("0.13")},
        {"Format", {D(1.005), T("0.00")}, T("1.01")},  // the typed 1.005, not its binary value
        {"Format", {D(5), T("000")}, T("005")},
        {"Format", {D(1.5), T("#.##")}, T("1.5")},
        {"Format", {D(1), T("#.##")}, T("1.")},
        {"Format", {D(0.25), T("#.00")}, T(".25")},
        {"Format", {D(1.2), T("0.0#")}, T("1.2")},
        {"Format", {D(1.234), T("0.0#")}, T("1.23")},
        {"Format", {D(-5), T("0.0")}, T("-5.0")},
        {"Format", {D(-0.001), T("0.00")}, T("0.00")},
        {"Format", {D(-5), T("0;(0)")}, T("(5)")},
        {"Format", {D(0), T("0;(0);\"zero\"")}, T("zero")},
        {"Format", {D(0.256), T("0.0%")}, T("25.6%")},
        {"Format", {D(1234567), T("#,##0,")}, T("1,235")},
        {"Format", {D(5551234567.0), T("(###) ###-####")}, T("(555) 123-4567")},
        {"Format", {D(0.000123), T("0.00E-00")}, T("1.23E-04")},
        {"Format", {D(9.999), T("0.00E+00")}, T("1.00E+01")},
        {"Format", {D(12), T("\"No. \"0")}, T("No. 12")},
        {"Format", {D(12), T("0\\%")}, T("12%")},
        {"Format", {C(123456), T("$0.00")}, T("$12.35")},
        {"Format", {T("12.5"), T("0.00")}, T("12.50")},
        {"Format", {T("abc"), T("0.00")}, T("abc")},
        {"Format", {T("abc"), T(">")}, T("ABC")},
        {"Format", {T("12345"), T("@@@-@@")}, T("123-45")},
        {"Format", {T("ab"), T("@@@@")}, T("  ab")},
        {"Format", {Null, T("0.00")}, Null},
    });
}

}  // namespace
}  // namespace tabrook::sql

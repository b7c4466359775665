// Date functions: Date, Time, Now (the statement's instant), Year, Month, Day, Hour, Minute,
// Second, Weekday, DateSerial, TimeSerial, DateValue.
#include <cmath>
#include <string>

#include "engine/sql/expr/expr_values.h"
#include "engine/sql/expr/function_families.h"
#include "engine/value/date_time.h"
#include "engine/value/engine_error.h"

namespace tabrook::sql {

namespace {

using Args = std::span<const Value>;

Value now(Args, const EvalContext& context) {
    return Value::date(context.now);
}

Value today(Args, const EvalContext& context) {
    // Dividing and multiplying by the seconds of a day drops the time. Integer division cuts
    // toward zero, which is the start of the day for instants from day 0 on.
    return Value::date(dateOfLinearSeconds(linearSeconds(context.now) / 86400 * 86400));
}

Value timeOfDay(Args, const EvalContext& context) {
    // The remainder is a time on day 0, which vbaDateText prints without a date.
    return Value::date(dateOfLinearSeconds(linearSeconds(context.now) % 86400));
}

// One body serves six functions; the template argument is a pointer to the DateParts field to
// return. Null gives Null here, unlike in the conversion functions.
template <int DateParts::*Part>
Value part(Args a, const EvalContext&) {
    if (a[0].isNull()) return Value();
    return Value::integer(static_cast<int16_t>(datePartsOf(dateArgument(a[0], "Year")).*Part));
}

Value weekday(Args a, const EvalContext&) {
    if (a[0].isNull()) return Value();
    const DateTime d = dateArgument(a[0], "Weekday");
    int64_t first = 1;
    // A missing or Null first day means Sunday, and so does 0 below.
    if (a.size() > 1 && !a[1].isNull()) {
        first = wholeArgument(a[1], "Weekday");
        if (first < 0 || first > 7) invalidArgument("Weekday", "needs a first day from 0 to 7");
        if (first == 0) first = 1;
    }
    int64_t day = linearSeconds(d) / 86400;
    // Division cuts toward zero, so a moment before day 0 that is not midnight needs one step
    // down: -108000 seconds gives -1, but lies in day -2.
    if (linearSeconds(d) < 0 && linearSeconds(d) % 86400 != 0) --day;
    // Day 0 gives (0 + 6) % 7 + 1 = 7, Saturday. The added 7 and second remainder keep days before
    // day 0 in 1..7.
    const int64_t sundayBased = ((day + 6) % 7 + 7) % 7 + 1;  // 1899-12-30 was a Saturday
    // Counts from the chosen first day: with first = 2, Monday (2) gives 1 and Sunday (1) gives 7.
    return Value::integer(static_cast<int16_t>((sundayBased - first + 7) % 7 + 1));
}

// Two-digit years 0..29 are 2000..2029, 30..99 are 1930..1999.
int64_t fullYear(int64_t year) {
    if (year >= 0 && year < 30) return year + 2000;
    if (year >= 30 && year < 100) return year + 1900;
    return year;
}

Value dateSerial(Args a, const EvalContext&) {
    if (a[0].isNull() || a[1].isNull() || a[2].isNull()) return Value();
    const int64_t year = fullYear(wholeArgument(a[0], "DateSerial"));
    const int64_t month = wholeArgument(a[1], "DateSerial");
    const int64_t day = wholeArgument(a[2], "DateSerial");
    // Year and month become one running count of months, so a month outside 1..12 rolls into
    // another year: 2024 with month 14 is 24301, which gives year 2025 and month 2.
    const int64_t months = year * 12 + month - 1;
    // Subtracting 11 makes the division round down for negative counts, which keeps the month
    // below in 1..12.
    const int64_t y = months >= 0 ? months / 12 : (months - 11) / 12;
    const int64_t m = months - y * 12 + 1;
    if (y < minDateYear || y > maxDateYear)
        invalidArgument("DateSerial", "gives a date out of range");
    DateParts first;
    first.year = static_cast<int>(y);
    first.month = static_cast<int>(m);
    // The asked day may lie outside the month, so the 1st is converted and the rest added: 2024,
    // 3, 0 gives February 29.
    first.day = 1;
    // Whole days count linearly on both sides of day 0, so the day is an offset from the 1st.
    const double days = dateTimeOf(first).days + static_cast<double>(day - 1);
    // The year test above does not cover this, since the day offset can still leave the range.
    if (!isDateInRange(DateTime{days})) invalidArgument("DateSerial", "gives a date out of range");
    return Value::date(DateTime{days});
}

Value timeSerial(Args a, const EvalContext&) {
    if (a[0].isNull() || a[1].isNull() || a[2].isNull()) return Value();
    const int64_t h = wholeArgument(a[0], "TimeSerial"), m = wholeArgument(a[1], "TimeSerial"),
                  s = wholeArgument(a[2], "TimeSerial");
    // The parts are not limited one by one; they add up in seconds. 1, -30, 0 gives 1800 seconds,
    // which is 0:30, and 25 hours run into the next day.
    const DateTime value = dateOfLinearSeconds(h * 3600 + m * 60 + s);
    if (!isDateInRange(value)) invalidArgument("TimeSerial", "gives a time out of range");
    return Value::date(value);
}

Value dateValue(Args a, const EvalContext&) {
    if (a[0].isNull()) return Value();
    // Only text and dates go on; a number raises a type mismatch here.
    if (a[0].kind() != Value::Kind::Text && a[0].kind() != Value::Kind::Date)
        fail(err::TypeMismatch, "type mismatch in DateValue: the argument is not a date");
    const int64_t seconds = linearSeconds(dateArgument(a[0], "DateValue"));
    int64_t day = seconds / 86400;
    // Without this step a time before day 0 would move forward to the next midnight: -21600
    // seconds belongs to day -1, not to day 0.
    if (seconds < 0 && seconds % 86400 != 0) --day;
    return Value::date(dateOfLinearSeconds(day * 86400));
}

const FunctionInfo kDateFunctions[] = {
    {"Now", 0, 0, fixedType<DataType::Date>, now},
    {"Date", 0, 0, fixedType<DataType::Date>, today},
    {"Time", 0, 0, fixedType<DataType::Date>, timeOfDay},
    {"Year", 1, 1, fixedType<DataType::Integer>, part<&DateParts::year>},
    {"Month", 1, 1, fixedType<DataType::Integer>, part<&DateParts::month>},
    {"Day", 1, 1, fixedType<DataType::Integer>, part<&DateParts::day>},
    {"Hour", 1, 1, fixedType<DataType::Integer>, part<&DateParts::hour>},
    {"Minute", 1, 1, fixedType<DataType::Integer>, part<&DateParts::minute>},
    {"Second", 1, 1, fixedType<DataType::Integer>, part<&DateParts::second>},
    {"Weekday", 1, 2, fixedType<DataType::Integer>, weekday},
    {"DateSerial", 3, 3, fixedType<DataType::Date>, dateSerial},
    {"TimeSerial", 3, 3, fixedType<DataType::Date>, timeSerial},
    {"DateValue", 1, 1, fixedType<DataType::Date>, dateValue},
};

}  // namespace

std::span<const FunctionInfo> dateFunctions() {
    return kDateFunctions;
}

}  // namespace tabrook::sql

// DateAdd, DateDiff and DatePart over the interval strings "yyyy" "q" "m" "y" "d" "w" "ww" "h"
// "n" "s", with the first day of the week (1 Sunday .. 7 Saturday) and first week of the year
// (1 the week of January 1, 2 the first week of four days, 3 the first full week).
#include <strings.h>
#include <string>

#include "engine/sql/expr/expr_values.h"
#include "engine/sql/expr/function_families.h"
#include "engine/value/date_time.h"
#include "engine/value/engine_error.h"

namespace tabrook::sql {

namespace {

using Args = std::span<const Value>;

// Day, DayOfYear and Weekday all add days in DateAdd, and the first two also count alike in
// DateDiff. DatePart gives each its own meaning.
enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

// The callers run this before they look at their other arguments, so a Null interval raises an
// error even where a Null date would give Null.
Interval intervalOf(const Value& v, const char* function) {
    if (v.isNull()) fail(err::InvalidUseOfNull, std::string("invalid use of Null in ") + function);
    static const std::pair<const char*, Interval> kNames[] = {
        {"yyyy", Interval::Year},   {"q", Interval::Quarter}, {"m", Interval::Month},
        {"y", Interval::DayOfYear}, {"d", Interval::Day},     {"w", Interval::Weekday},
        {"ww", Interval::Week},     {"h", Interval::Hour},    {"n", Interval::Minute},
        {"s", Interval::Second}};
    const std::string text = vbaText(v, function);
    for (const auto& [name, interval] : kNames) {
        // The whole name must match, in any case, so "ww" is not taken for "w" and "M" means
        // month.
        if (strcasecmp(name, text.c_str()) == 0) return interval;
    }
    invalidArgument(function, "does not know the interval \"" + text + "\"");
}

// Rounds down where the language cuts toward zero: -1 divided by 86400 gives -1, not 0. The day,
// week and hour counts depend on this for dates before day 0. The divisor must not be 0; the
// callers pass positive constants.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// A whole number for the day, whatever the time: one second before day 0 is in day -1.
int64_t dayIndex(DateTime d) {
    return floorDiv(linearSeconds(d), 86400);
}

// A missing argument, a Null and a 0 all give the fallback. Values from 1 to high pass, and
// anything else raises an error.
int64_t optionalArgument(Args a, size_t i, int64_t fallback, int64_t high, const char* function) {
    if (a.size() <= i || a[i].isNull()) return fallback;
    const int64_t v = wholeArgument(a[i], function);
    if (v < 0 || v > high) invalidArgument(function, "has an argument out of range");
    return v == 0 ? fallback : v;
}

// The day index of the first day of the week (first day `fdow`) that holds day `index`.
int64_t weekStart(int64_t index, int64_t fdow) {
    // Days 1 to 7 run from Sunday to Saturday, so the day with index fdow is itself a first day of
    // the week.
    const int64_t reference = fdow;  // day 1 (1899-12-31) was a Sunday
    // Steps back by whole weeks from that reference. For fdow 2 and index 10 it is 2 + 1 * 7 = 9,
    // the Monday before a Tuesday.
    return reference + floorDiv(index - reference, 7) * 7;
}

int64_t dayIndexOf(int year, int month, int day) {
    DateParts p;
    p.year = year;
    p.month = month;
    p.day = day;
    return dayIndex(dateTimeOf(p));
}

// The day index where week 1 of `year` begins.
int64_t firstWeekStart(int year, int64_t fdow, int64_t fwoy) {
    const int64_t jan1 = dayIndexOf(year, 1, 1);
    const int64_t start = weekStart(jan1, fdow);
    // January 1, 2025 is a Wednesday. With weeks from Sunday its week starts on December 29, so 4
    // days fall in the new year: enough for rule 2, while rule 3 moves the start to January 5.
    // Under rules 1 and 2 the start can lie in the old year.
    const int64_t daysInYear = start + 7 - jan1;  // days of that week in the new year
    if ((fwoy == 2 && daysInYear < 4) || (fwoy == 3 && daysInYear < 7)) return start + 7;
    return start;
}

// The callers calculate in 64 bits and the range is tested before narrowing. DateDiff in seconds
// reaches this limit after about 68 years.
Value checkedLong(int64_t v, const char* function) {
    if (v < INT32_MIN || v > INT32_MAX) fail(err::Overflow, std::string("overflow in ") + function);
    return Value::longInt(static_cast<int32_t>(v));
}

Value dateAdd(Args a, const EvalContext&) {
    const Interval interval = intervalOf(a[0], "DateAdd");
    if (a[1].isNull() || a[2].isNull()) return Value();
    const int64_t n = wholeArgument(a[1], "DateAdd");
    const DateTime d = dateArgument(a[2], "DateAdd");
    // Only one of the two amounts is set: months for year, quarter and month, seconds for the
    // others. Months have no fixed length, so they cannot be turned into seconds.
    int64_t months = 0;
    int64_t seconds = 0;
    switch (interval) {
        case Interval::Year:
            months = n * 12;
            break;
        case Interval::Quarter:
            months = n * 3;
            break;
        case Interval::Month:
            months = n;
            break;
        case Interval::Week:
            seconds = n * 7 * 86400;
            break;
        case Interval::Hour:
            seconds = n * 3600;
            break;
        case Interval::Minute:
            seconds = n * 60;
            break;
        case Interval::Second:
            seconds = n;
            break;
        // Takes DayOfYear, Day and Weekday, which all add plain days; a weekday does not skip
        // weekends.
        default:
            seconds = n * 86400;
            break;
    }
    DateTime result;
    if (interval == Interval::Year || interval == Interval::Quarter ||
        interval == Interval::Month) {
        DateParts p = datePartsOf(d);
        // Months are counted from 0 here, so that floorDiv and the remainder give the new year and
        // month even when n is negative. The time of day stays in p untouched.
        const int64_t total = int64_t{p.year} * 12 + (p.month - 1) + months;
        const int64_t year = floorDiv(total, 12);
        if (year < minDateYear || year > maxDateYear)
            invalidArgument("DateAdd", "gives a date out of range");
        p.year = static_cast<int>(year);
        p.month = static_cast<int>(total - year * 12 + 1);
        // Needs the new year and month, so it comes after both. January 31, 2024 plus one month
        // has no day 31 and becomes February 29.
        p.day = std::min(p.day, daysInMonth(p.year, p.month));
        result = dateTimeOf(p);
    } else {
        // Works on linear seconds, so adding across day 0 needs no special case.
        result = dateOfLinearSeconds(linearSeconds(d) + seconds);
    }
    if (!isDateInRange(result)) invalidArgument("DateAdd", "gives a date out of range");
    return Value::date(result);
}

// Counts the borders crossed between the two dates, not the time passed: December 31 to January 1
// is one year. The result is negative when the second date is the earlier one.
Value dateDiff(Args a, const EvalContext&) {
    const Interval interval = intervalOf(a[0], "DateDiff");
    if (a[1].isNull() || a[2].isNull()) return Value();
    const DateTime d1 = dateArgument(a[1], "DateDiff"), d2 = dateArgument(a[2], "DateDiff");
    // Of the intervals below only Week uses the first day of the week.
    const int64_t fdow = optionalArgument(a, 3, 1, 7, "DateDiff");
    const DateParts p1 = datePartsOf(d1), p2 = datePartsOf(d2);
    switch (interval) {
        case Interval::Year:
            return checkedLong(p2.year - p1.year, "DateDiff");
        case Interval::Quarter:
            // Numbers the quarters in one run: November 2023 is 8095 and February 2024 is 8096, so
            // the difference is 1.
            return checkedLong(
                (p2.year * 4 + (p2.month - 1) / 3) - (p1.year * 4 + (p1.month - 1) / 3),
                "DateDiff");
        case Interval::Month:
            return checkedLong((p2.year * 12 + p2.month) - (p1.year * 12 + p1.month), "DateDiff");
        case Interval::DayOfYear:
        case Interval::Day:
            return checkedLong(dayIndex(d2) - dayIndex(d1), "DateDiff");
        case Interval::Weekday:
            // Counts full spans of seven days and cuts toward zero: 13 days give 1, and -13 give
            // -1.
            return checkedLong((dayIndex(d2) - dayIndex(d1)) / 7, "DateDiff");
        case Interval::Week:
            // Counts week starts instead. With weeks from Sunday, a Saturday to the next day gives
            // 1, where the Weekday interval gives 0. Two week starts are whole weeks apart, so the
            // division is exact.
            return checkedLong((weekStart(dayIndex(d2), fdow) - weekStart(dayIndex(d1), fdow)) / 7,
                               "DateDiff");
        case Interval::Hour:
            // Each side is floored before subtracting, so 10:59 to 11:01 crosses one hour.
            return checkedLong(
                floorDiv(linearSeconds(d2), 3600) - floorDiv(linearSeconds(d1), 3600), "DateDiff");
        case Interval::Minute:
            return checkedLong(floorDiv(linearSeconds(d2), 60) - floorDiv(linearSeconds(d1), 60),
                               "DateDiff");
        case Interval::Second:
            return checkedLong(linearSeconds(d2) - linearSeconds(d1), "DateDiff");
    }
    return Value();
}

int64_t weekOfYear(DateTime d, int64_t fdow, int64_t fwoy) {
    const int64_t index = dayIndex(d);
    int year = datePartsOf(d).year;
    int64_t start = firstWeekStart(year, fdow, fwoy);
    // Days before week 1 belong to the last week of the year before. For Sunday, January 1, 2023
    // with weeks from Monday and rule 2, week 1 starts on January 2; counted from January 3, 2022
    // it is 363 days, so 363 / 7 + 1 = 52. The year guards here and below keep firstWeekStart
    // inside the date range.
    if (index < start && year > minDateYear) start = firstWeekStart(--year, fdow, fwoy);
    // The last days of December can already lie in week 1 of the next year.
    if (year < maxDateYear && index >= firstWeekStart(year + 1, fdow, fwoy)) return 1;
    return (index - start) / 7 + 1;
}

Value datePart(Args a, const EvalContext&) {
    const Interval interval = intervalOf(a[0], "DatePart");
    if (a[1].isNull()) return Value();
    const DateTime d = dateArgument(a[1], "DatePart");
    const int64_t fdow = optionalArgument(a, 2, 1, 7, "DatePart");
    const int64_t fwoy = optionalArgument(a, 3, 1, 3, "DatePart");
    const DateParts p = datePartsOf(d);
    int64_t result = 0;
    switch (interval) {
        case Interval::Year:
            result = p.year;
            break;
        case Interval::Quarter:
            result = (p.month - 1) / 3 + 1;
            break;
        case Interval::Month:
            result = p.month;
            break;
        case Interval::DayOfYear:
            // Subtracting day indexes takes care of leap years: March 1, 2024 gives 61.
            result = dayIndex(d) - dayIndexOf(p.year, 1, 1) + 1;
            break;
        case Interval::Day:
            result = p.day;
            break;
        case Interval::Weekday:
            // The place of the day in its week, 1 to 7, counted from fdow.
            result = dayIndex(d) - weekStart(dayIndex(d), fdow) + 1;
            break;
        case Interval::Week:
            result = weekOfYear(d, fdow, fwoy);
            break;
        case Interval::Hour:
            result = p.hour;
            break;
        case Interval::Minute:
            result = p.minute;
            break;
        case Interval::Second:
            result = p.second;
            break;
    }
    return Value::integer(static_cast<int16_t>(result));
}

const FunctionInfo kDateIntervalFunctions[] = {
    {"DateAdd", 3, 3, fixedType<DataType::Date>, dateAdd},
    {"DateDiff", 3, 5, fixedType<DataType::Long>, dateDiff},
    {"DatePart", 2, 4, fixedType<DataType::Integer>, datePart},
};

}  // namespace

std::span<const FunctionInfo> dateIntervalFunctions() {
    return kDateIntervalFunctions;
}

}  // namespace tabrook::sql

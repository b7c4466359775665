// Date/Time values: day counts to calendar dates and back (proleptic Gregorian, whole seconds).
#include "engine/value/date_time.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>

#include "engine/value/engine_error.h"

namespace tabrook {

namespace {

constexpr int64_t secondsPerDay = 86400;

// Day numbers counted from 1970-01-01, using 400-year eras of 146097 days starting on March 1.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // January and February belong to the year before, which puts the leap day at the very end of
    // the counted year.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to get the floor: year
    // -1 is in era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    // March to July have 153 days, a pattern that repeats every five months. The formula gives the
    // days before a month counted from March: 0 for March, (153 + 2) / 5 = 31 for April.
    const int64_t dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the number of days from March 1 of year 0 to 1970-01-01.
    return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 does not run into the next
    // year. Day 1460 is the leap day closing year 3: (1460 - 1) / 365 = 3, where 1460 / 365 would
    // give 4.
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Inverse of the month formula in daysFromCivil, with March as 0: day 31 gives (155 + 2) / 153
    // = 1, April, and the next line makes it the 1st.
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    d = dayOfYear - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yearOfEra + era * 400 + (m <= 2);
}

// Day 0 of a DateTime on the 1970 scale, which is -25569. Add it to go from a DateTime day to
// civilFromDays, subtract it after daysFromCivil.
const int64_t epochOffset = daysFromCivil(1899, 12, 30);

// Splits a finite value into its calendar day number and the time of day in whole seconds.
void splitDays(double days, int64_t& day, int64_t& seconds) {
    const double whole = std::trunc(days);
    const double fraction = std::fabs(days - whole);
    // The cast needs a value that fits int64_t, so callers must bound days beforehand.
    day = static_cast<int64_t>(whole);
    seconds = std::llround(fraction * static_cast<double>(secondsPerDay));
    // Rounding can reach a full day: 0.999999 is 86399.91 seconds, rounds to 86400 and becomes day
    // 1 at 00:00:00. The carry goes forward for negative days too, since their time also runs
    // forward.
    if (seconds >= secondsPerDay) {
        seconds -= secondsPerDay;
        ++day;
    }
}

std::string partsText(const DateParts& p) {
    // Has room for six ints of any size, as this also prints the rejected parts in dateTimeOf's
    // error.
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                  p.minute, p.second);
    return text;
}

std::string numberText(double v) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    return std::string(text, end);
}

}  // namespace

// The month indexes the table directly, so it must be 1 to 12. 1900 is not a leap year, 2000 is.
int daysInMonth(int year, int month) {
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : lengths[month - 1];
}

DateParts datePartsOf(DateTime value) {
    // The bound keeps both the int64_t cast in splitDays and the int year within range.
    if (!std::isfinite(value.days) || std::fabs(value.days) >= 1e9) {
        throw EngineError(err::Overflow, "the date value " + numberText(value.days) +
                                             " is outside the calendar");
    }
    int64_t day = 0, seconds = 0;
    splitDays(value.days, day, seconds);
    int64_t y = 0, m = 0, d = 0;
    civilFromDays(day + epochOffset, y, m, d);
    return DateParts{static_cast<int>(y),           static_cast<int>(m),
                     static_cast<int>(d),           static_cast<int>(seconds / 3600),
                     static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60)};
}

DateTime dateTimeOf(const DateParts& p) {
    // The month is tested before daysInMonth is called; the short-circuit keeps a bad month from
    // indexing outside its table.
    const bool valid = p.year >= minDateYear && p.year <= maxDateYear && p.month >= 1 &&
                       p.month <= 12 && p.day >= 1 && p.day <= daysInMonth(p.year, p.month) &&
                       p.hour >= 0 && p.hour <= 23 && p.minute >= 0 && p.minute <= 59 &&
                       p.second >= 0 && p.second <= 59;
    if (!valid) throw EngineError(err::ConversionFailed, "invalid date or time " + partsText(p));
    const int64_t day = daysFromCivil(p.year, p.month, p.day) - epochOffset;
    const double time = static_cast<double>(p.hour * 3600 + p.minute * 60 + p.second) /
                        static_cast<double>(secondsPerDay);
    // Before day 0 the time is stored as a fraction below the day number.
    return DateTime{day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time};
}

// Rewrites the value in the form dateTimeOf would give, so -0.5 comes back as 0.5: both mean noon
// on day 0.
std::optional<DateTime> throughDateParts(DateTime value) {
    static const int64_t firstDay = daysFromCivil(minDateYear, 1, 1) - epochOffset;
    static const int64_t lastDay = daysFromCivil(maxDateYear, 12, 31) - epochOffset;
    int64_t day = 0, seconds = 0;
    splitDays(value.days, day, seconds);
    // Checked after the carry, so a time that rounds up past the end of 9999-12-31 is refused.
    if (day < firstDay || day > lastDay) return std::nullopt;
    const double time = static_cast<double>(seconds) / static_cast<double>(secondsPerDay);
    return DateTime{day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time};
}

bool hasTime(DateTime value) {
    // From 2^52 on a double has no fraction, so there is no time to find, and the guard also keeps
    // huge values away from the integer cast.
    if (!std::isfinite(value.days) || std::fabs(value.days) >= 0x1p52) return false;
    int64_t day = 0, seconds = 0;
    splitDays(value.days, day, seconds);
    return seconds != 0;
}

bool isDateInRange(DateTime value) {
    // The same limits as in datePartsOf, so the call below cannot throw and such values simply
    // give false.
    if (!std::isfinite(value.days) || std::fabs(value.days) >= 1e9) return false;
    const DateParts parts = datePartsOf(value);
    return parts.year >= minDateYear && parts.year <= maxDateYear;
}

}  // namespace tabrook

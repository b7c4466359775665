// Date/Time values: calendar dates and times to day counts and back, before and after 1899-12-30.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "engine/value/date_time.h"
#include "engine/value/engine_error.h"

using namespace tabrook;

namespace {

// Below zero the whole part counts days back from the epoch, but the fraction still counts forward
// through that day: 1899-12-29 at 02:24 is day -1 with a tenth of a day, written -1.1.
struct DateCase {
    DateParts parts;
    double days;
};

// Day counts known independently of the code: the epoch, the 1900 non-leap year, the range ends.
const DateCase knownDates[] = {
    {{1899, 12, 30, 0, 0, 0}, 0},
    {{1899, 12, 31, 0, 0, 0}, 1},
    {{1900, 1, 1, 0, 0, 0}, 2},
    {{1900, 2, 28, 0, 0, 0}, 60},
    {{1900, 3, 1, 0, 0, 0}, 61},
    {{2000, 1, 1, 0, 0, 0}, 36526},
    {{2000, 1, 1, 18, 0, 0}, 36526.75},
    {{1800, 1, 1, 0, 0, 0}, -36522},
    {{100, 1, 1, 0, 0, 0}, -657434},
    {{9999, 12, 31, 0, 0, 0}, 2958465},
    {{1899, 12, 29, 2, 24, 0}, -1.1},
    {{1899, 12, 30, 12, 0, 0}, 0.5},
    {{1899, 12, 28, 6, 0, 0}, -2.25},
    {{100, 1, 1, 23, 59, 59}, -657434 - 86399.0 / 86400},
};

// The calendar rule is written out again here, so the walk through all days does not lean on the
// code it tests. 1900 is no leap year, 2000 is one.
bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

DateParts nextDay(DateParts p) {
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be in 1 to 12, as it indexes the table. Only February of a leap year departs
    // from it.
    const int length = p.month == 2 && isLeap(p.year) ? 29 : lengths[p.month - 1];
    if (++p.day > length) {
        p.day = 1;
        if (++p.month > 12) {
            p.month = 1;
            ++p.year;
        }
    }
    return p;
}

}  // namespace

TEST(ValueDateTime, KnownDatesConvertBothWays) {
    for (const auto& c : knownDates) {
        SCOPED_TRACE(c.days);
        // The day fraction may differ in its last bits, so this allows a few units of rounding.
        // The parts are whole seconds and must match exactly.
        EXPECT_DOUBLE_EQ(dateTimeOf(c.parts).days, c.days);
        EXPECT_EQ(datePartsOf(DateTime{c.days}), c.parts);
    }
}

TEST(ValueDateTime, NegativeFractionIsTimeOfDayOnTheTruncatedDay) {
    // -0.5 and 0.5 are the same moment; -1.75 is day -1 at 18:00.
    EXPECT_EQ(datePartsOf(DateTime{-0.5}), (DateParts{1899, 12, 30, 12, 0, 0}));
    // The day is found by cutting off the fraction and not by rounding down, which would give day
    // -2.
    EXPECT_EQ(datePartsOf(DateTime{-1.75}), (DateParts{1899, 12, 29, 18, 0, 0}));
    EXPECT_EQ(dateTimeOf(DateParts{1899, 12, 29, 18, 0, 0}).days, -1.75);
}

TEST(ValueDateTime, SecondsRoundToNearestAndCarryIntoTheNextCalendarDay) {
    // Less than half a second before midnight, so rounding to whole seconds reaches the next day.
    const double almostDay = 86399.6 / 86400;  // 23:59:59.6
    // The carry goes forward in the calendar on negative days too: day -1 at 23:59:59.6 becomes
    // 1899-12-30, although its number then rises towards zero. After the last day of 9999 the
    // result is year 10000, and it is returned without an error.
    const struct {
        double days;
        DateParts parts;
    } cases[] = {
        {1 + almostDay, {1900, 1, 1, 0, 0, 0}},
        {-1 - almostDay, {1899, 12, 30, 0, 0, 0}},
        {-almostDay, {1899, 12, 31, 0, 0, 0}},
        {1 + 86399.4 / 86400, {1899, 12, 31, 23, 59, 59}},
        {2958465 + almostDay, {10000, 1, 1, 0, 0, 0}},
        {36526 + 0.6 / 86400, {2000, 1, 1, 0, 0, 1}},
        {36526 + 0.4 / 86400, {2000, 1, 1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(datePartsOf(DateTime{c.days}), c.parts);
    }
}

TEST(ValueDateTime, EveryDayFromYear100To9999FollowsTheCalendar) {
    DateParts expected{100, 1, 1, 0, 0, 0};
    for (int day = -657434; day <= 2958465; ++day) {
        const DateParts got = datePartsOf(DateTime{static_cast<double>(day)});
        // A plain comparison that stops at the first wrong day, because each later day would be
        // wrong as well and the loop covers more than 3.6 million of them.
        if (got != expected) {
            FAIL() << "day " << day << " gave " << got.year << "-" << got.month << "-" << got.day
                   << ", expected " << expected.year << "-" << expected.month << "-" << expected.day;
        }
        if (dateTimeOf(expected).days != day) FAIL() << "dateTimeOf of day " << day;
        expected = nextDay(expected);
    }
    // The loop has stepped once past the last day, which also shows that both calendars cover the
    // same number of days.
    EXPECT_EQ(expected, (DateParts{10000, 1, 1, 0, 0, 0}));
}

TEST(ValueDateTime, RandomDatesAndTimesRoundTripExactly) {
    // A fixed seed gives the same dates in each run, so a failure can be repeated.
    std::mt19937 random(1899);
    for (int i = 0; i < 200000; ++i) {
        DateParts p;
        p.year = std::uniform_int_distribution<int>(100, 9999)(random);
        p.month = std::uniform_int_distribution<int>(1, 12)(random);
        // Drawn after year and month, because they decide how many days there are.
        p.day = std::uniform_int_distribution<int>(1, daysInMonth(p.year, p.month))(random);
        p.hour = std::uniform_int_distribution<int>(0, 23)(random);
        p.minute = std::uniform_int_distribution<int>(0, 59)(random);
        p.second = std::uniform_int_distribution<int>(0, 59)(random);
        const DateTime value = dateTimeOf(p);
        ASSERT_EQ(datePartsOf(value), p) << value.days;
        // Any part of the time that is not zero counts, down to a single second.
        ASSERT_EQ(hasTime(value), p.hour || p.minute || p.second) << value.days;
    }
}

TEST(ValueDateTime, InvalidDatesAndTimesAreConversionErrors) {
    // Each entry breaks one rule: a day or month that does not exist, a time part outside its
    // range, or a year outside 100 to 9999.
    const DateParts invalid[] = {
        {1900, 2, 29, 0, 0, 0}, {2023, 2, 30, 0, 0, 0}, {2023, 4, 31, 0, 0, 0},
        {2023, 13, 1, 0, 0, 0}, {2023, 0, 1, 0, 0, 0},  {2023, 1, 0, 0, 0, 0},
        {2023, 1, 1, 24, 0, 0}, {2023, 1, 1, 0, 60, 0}, {2023, 1, 1, 0, 0, 60},
        {2023, 1, 1, -1, 0, 0}, {99, 12, 31, 0, 0, 0},  {10000, 1, 1, 0, 0, 0},
    };
    for (const auto& p : invalid) {
        try {
            dateTimeOf(p);
            ADD_FAILURE() << "accepted " << p.year << "-" << p.month << "-" << p.day << " "
                          << p.hour << ":" << p.minute << ":" << p.second;
        } catch (const EngineError& e) {
            EXPECT_EQ(e.number, err::ConversionFailed);
        }
    }
    // Leap days of years divisible by 400 are valid, unlike the one of 1900 above.
    EXPECT_NO_THROW(dateTimeOf({2000, 2, 29, 0, 0, 0}));
    EXPECT_NO_THROW(dateTimeOf({1600, 2, 29, 23, 59, 59}));
}

TEST(ValueDateTime, HasTimeLooksAtTheRoundedSeconds) {
    // 0.4 seconds past midnight rounds down to midnight, and 23:59:59.6 rounds up to the next one,
    // so neither has a time. NaN gives false here and does not raise an error.
    const struct {
        double days;
        bool hasTime;
    } cases[] = {
        {0, false},          {0.5, true},         {-0.5, true},
        {-1.1, true},        {-2, false},         {36526 + 0.4 / 86400, false},
        {36526 + 1.0 / 86400, true}, {1 + 86399.6 / 86400, false},
        {std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(hasTime(DateTime{c.days}), c.hasTime) << c.days;
}

TEST(ValueDateTime, ValuesOutsideTheCalendarAreRejected) {
    // These are refused by both functions. datePartsOf reaches further than isDateInRange, since
    // it still gives parts for days just outside the years 100 to 9999.
    for (double days : {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(), 1e9, -1e12}) {
        EXPECT_FALSE(isDateInRange(DateTime{days})) << days;
        try {
            datePartsOf(DateTime{days});
            ADD_FAILURE() << days;
        } catch (const EngineError& e) {
            EXPECT_EQ(e.number, err::Overflow);
        }
    }
    EXPECT_FALSE(isDateInRange(DateTime{-657435}));   // 0099-12-31
    EXPECT_FALSE(isDateInRange(DateTime{2958466}));   // 10000-01-01
    // Smaller than the first day's number and still valid, because it is noon of that day. Only
    // from -657435 down is the value out of range.
    EXPECT_TRUE(isDateInRange(DateTime{-657434.5}));  // 0100-01-01 12:00
    EXPECT_TRUE(isDateInRange(DateTime{2958465.5}));
}

// throughDateParts gives what the calendar route gives, bit for bit, or nothing where that route
// refuses the year: across the range and past its ends, at times that round up into the next day.
TEST(ValueDateTime, ThroughDatePartsMatchesTheCalendarRoute) {
    // The fixed values sit at the edges: both zeros, the first and last day with times close to
    // midnight, and numbers just inside the limit of 1e9 at which datePartsOf gives up.
    std::vector<double> values = {
        0.0,       -0.0,        0.5,       -0.5,      -1.9999999, 0.9999999,       1e-7,
        -657434.0, -657434.999, -657435.0, 2958465.0, 2958465.99, 2958465.9999999, 2958466.0,
        -1e9 + 1,  1e9 - 1,     36000.25,  -36522.75};
    std::mt19937 random(1900);
    // Reaches past both ends of the calendar, so both outcomes occur.
    std::uniform_real_distribution<double> days(-700000, 3000000);
    for (int i = 0; i < 100000; ++i) values.push_back(days(random));
    for (const double value : values) {
        const DateParts parts = datePartsOf(DateTime{value});
        const bool inRange = parts.year >= minDateYear && parts.year <= maxDateYear;
        const std::optional<DateTime> got = throughDateParts(DateTime{value});
        ASSERT_EQ(got.has_value(), inRange) << value;
        // dateTimeOf refuses these years, so there is nothing to compare with.
        if (!inRange) continue;
        const double expected = dateTimeOf(parts).days;
        ASSERT_EQ(got->days, expected) << value;
        // Equality treats 0.0 and -0.0 as the same, so the sign is compared separately.
        ASSERT_EQ(std::signbit(got->days), std::signbit(expected)) << value;
    }
}

// Date/Time values: a double counting days since 1899-12-30, the fraction being the time of day.
// Before that day the whole part (truncated toward zero) still picks the day and the time is the
// absolute value of the fraction: -1.25 is 1899-12-29 06:00:00, -0.5 is 1899-12-30 12:00:00.
#pragma once

#include <optional>

#include "engine/value/value.h"

namespace tabrook {

struct DateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
    bool operator==(const DateParts&) const = default;
};

// Valid dates for dateTimeOf: years 100 to 9999 of the proleptic Gregorian calendar.
constexpr int minDateYear = 100;
constexpr int maxDateYear = 9999;

// The calendar date and time of a value, seconds rounded to nearest (23:59:59.6 is the next
// day's 00:00:00). Throws EngineError (Overflow) for NaN, infinities and |days| >= 1e9.
DateParts datePartsOf(DateTime value);

// The value of a date and time; throws EngineError (ConversionFailed) for an invalid date or time
// (Feb 30, 24:00:00, a year outside 100..9999).
DateTime dateTimeOf(const DateParts& parts);

// dateTimeOf(datePartsOf(value)) without the calendar: the value rounded to whole seconds, or
// nullopt where that year is outside 100..9999 (where dateTimeOf refuses). For a finite value with
// |days| < 1e9.
std::optional<DateTime> throughDateParts(DateTime value);

// Whether the value carries a time of day (after rounding to seconds).
bool hasTime(DateTime value);

// Whether datePartsOf gives a year from 100 to 9999.
bool isDateInRange(DateTime value);

// Days in a month of the proleptic Gregorian calendar (month 1..12).
int daysInMonth(int year, int month);

}  // namespace tabrook

// Dates by user patterns: d dd ddd dddd ddddd dddddd, w ww, m mm mmm mmmm (minutes after h),
// q, y yy yyyy, h hh, n nn, s ss, ttttt, c, AM/PM am/pm A/P a/p AMPM, with English names.
#include <strings.h>
#include <cctype>
#include <cstdio>
#include <string>

#include "engine/sql/expr/expr_values.h"
#include "engine/sql/expr/format_patterns.h"
#include "engine/value/date_time.h"

namespace tabrook::sql {

namespace {

// Indexed by month - 1. The mmm form is cut from the first three letters of these names, so a
// changed name changes both forms.
const char* const kMonthNames[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
// Sunday comes first to match DateFacts::weekday, which is 1 for Sunday; lookups subtract 1.
const char* const kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

std::string twoDigits(int v) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", v);
    return text;
}

struct DateFacts {
    DateParts parts;
    int weekday = 1;  // 1 Sunday .. 7 Saturday
    int dayOfYear = 1;
    int weekOfYear = 1;
};

// Rounds towards minus infinity, where plain / rounds towards zero: floorDiv(-1, 7) is -1, not 0.
// Week counts thus stay even for day counts below 1.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

DateFacts factsOf(DateTime value) {
    DateFacts f;
    f.parts = datePartsOf(value);
    DateParts dayOnly = f.parts;
    // With the time cleared, the day counts of both dates are whole, so the casts below cut off no
    // fraction.
    dayOnly.hour = dayOnly.minute = dayOnly.second = 0;
    const auto index = static_cast<int64_t>(dateTimeOf(dayOnly).days);
    DateParts jan1 = dayOnly;
    jan1.month = 1;
    jan1.day = 1;
    const auto first = static_cast<int64_t>(dateTimeOf(jan1).days);
    // Day count 1 is a Sunday: (1 + 6) % 7 + 1 = 1. The second + 7 and % 7 keep the result in 1..7
    // for negative day counts.
    f.weekday = static_cast<int>(((index + 6) % 7 + 7) % 7) + 1;
    f.dayOfYear = static_cast<int>(index - first + 1);
    // Counts Sunday-based weeks, with January 1 always in week 1. For 2024, January 1 is day 45292
    // and (45292 - 1) / 7 gives 6470; Sunday January 7 is day 45298 and gives 6471, so it opens
    // week 2.
    f.weekOfYear = static_cast<int>(floorDiv(index - 1, 7) - floorDiv(first - 1, 7) + 1);
    return f;
}

// Needs at <= s.size(), since the unsigned subtraction would wrap otherwise. The length test comes
// first because a string_view need not end in a null byte.
bool startsWithNoCase(std::string_view s, size_t at, const char* word) {
    const size_t n = std::char_traits<char>::length(word);
    return s.size() - at >= n && strncasecmp(s.data() + at, word, n) == 0;
}

// Whether the pattern has an AM/PM marker (12-hour clock).
bool hasMeridiem(std::string_view p) {
    for (size_t i = 0; i < p.size(); ++i) {
        if (startsWithNoCase(p, i, "am/pm") || startsWithNoCase(p, i, "a/p") ||
            startsWithNoCase(p, i, "ampm"))
            return true;
    }
    return false;
}

// Takes the half before or after the slash in the pattern's own letter case: "am/pm" at hour 15
// gives "pm", "A/P" at hour 9 gives "A". The marker must hold a slash, which is why formatDate
// handles "ampm" itself.
std::string meridiemText(std::string_view marker, int hour) {
    const bool pm = hour >= 12;
    const std::string_view half =
        pm ? marker.substr(marker.find('/') + 1) : marker.substr(0, marker.find('/'));
    return std::string(half);
}

}  // namespace

std::string formatDate(DateTime value, std::string_view p) {
    const DateFacts f = factsOf(value);
    const DateParts& d = f.parts;
    // Found out before the loop because the marker usually stands after the hour it affects.
    const bool twelveHour = hasMeridiem(p);
    // Hours 0 and 12 both show as 12, and 13 as 1. The markers still test d.hour, as clockHour has
    // lost the half of the day.
    const int clockHour = twelveHour ? (d.hour % 12 == 0 ? 12 : d.hour % 12) : d.hour;
    std::string out;
    bool afterHour = false;  // m right after h means minutes
    for (size_t i = 0; i < p.size();) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(p[i])));
        // Counts the same letter repeated, ignoring case. Each case below may lower or replace
        // run, which in the end is the number of pattern characters consumed; what is left over
        // starts a new token.
        size_t run = 1;
        while (i + run < p.size() && std::tolower(static_cast<unsigned char>(p[i + run])) == c)
            ++run;
        // Markers are matched before the switch, which would otherwise copy the "a" as a literal
        // and read the "m" as a month. The continue also leaves afterHour as it was.
        if (startsWithNoCase(p, i, "am/pm")) {
            out += meridiemText(p.substr(i, 5), d.hour);
            i += 5;
            continue;
        }
        if (startsWithNoCase(p, i, "a/p")) {
            out += meridiemText(p.substr(i, 3), d.hour);
            i += 3;
            continue;
        }
        if (startsWithNoCase(p, i, "ampm")) {
            out += d.hour >= 12 ? "PM" : "AM";
            i += 4;
            continue;
        }
        bool hourToken = false;
        switch (c) {
            case 'd':
                if (run >= 6) {
                    // The nested calls for long forms use fixed patterns without ddddd, dddddd or
                    // ttttt, so they go one level deep only.
                    out += formatDate(value, "dddd, mmmm d, yyyy");
                    run = 6;
                } else if (run == 5) {
                    out += formatDate(value, "m/d/yyyy");
                } else if (run == 4) {
                    out += kDayNames[f.weekday - 1];
                } else if (run == 3) {
                    out += std::string(kDayNames[f.weekday - 1]).substr(0, 3);
                } else {
                    out += run == 2 ? twoDigits(d.day) : std::to_string(d.day);
                }
                break;
            case 'w':
                run = std::min<size_t>(run, 2);
                out += std::to_string(run == 2 ? f.weekOfYear : f.weekday);
                break;
            case 'm':
                // In "hh:mm" the colon keeps afterHour set, so mm is minutes. In "h:nn m/d" the n
                // has cleared it, so m is the month. Three or more m's are a month name even after
                // an hour.
                if (afterHour && run <= 2) {
                    out += run == 2 ? twoDigits(d.minute) : std::to_string(d.minute);
                } else if (run >= 4) {
                    out += kMonthNames[d.month - 1];
                    run = 4;
                } else if (run == 3) {
                    out += std::string(kMonthNames[d.month - 1]).substr(0, 3);
                } else {
                    out += run == 2 ? twoDigits(d.month) : std::to_string(d.month);
                }
                break;
            case 'q':
                // Months 1-3 give 1 and so on: May is (5 - 1) / 3 + 1 = 2.
                out += std::to_string((d.month - 1) / 3 + 1);
                run = 1;
                break;
            case 'y':
                if (run >= 4) {
                    char text[8];
                    std::snprintf(text, sizeof text, "%04d", d.year);
                    out += text;
                    run = 4;
                } else if (run >= 2) {
                    // Also takes "yyy": two letters are used here and the third is then read as a
                    // lone y, the day of the year.
                    out += twoDigits(d.year % 100);
                    run = 2;
                } else {
                    out += std::to_string(f.dayOfYear);
                }
                break;
            case 'h':
                run = std::min<size_t>(run, 2);
                out += run == 2 ? twoDigits(clockHour) : std::to_string(clockHour);
                hourToken = true;
                break;
            case 'n':
                run = std::min<size_t>(run, 2);
                out += run == 2 ? twoDigits(d.minute) : std::to_string(d.minute);
                break;
            case 's':
                run = std::min<size_t>(run, 2);
                out += run == 2 ? twoDigits(d.second) : std::to_string(d.second);
                break;
            case 't':
                if (run >= 5) {
                    // The nested pattern has its own marker, so this time is on the 12-hour clock
                    // even where an h elsewhere in the outer pattern shows 24 hours.
                    out += formatDate(value, "h:nn:ss AM/PM");
                    run = 5;
                } else {
                    out.append(p.substr(i, run));
                }
                break;
            case 'c':
                out += vbaDateText(value);
                run = 1;
                break;
            case '"': {
                const size_t end = p.find('"', i + 1);
                // Copies the quoted text without its quotes; with no closing quote, the rest of
                // the pattern is literal. For "at" in quotes at i = 0, end is 3, two characters
                // are copied and run becomes 4.
                out.append(p.substr(
                    i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
                run = (end == std::string_view::npos ? p.size() : end + 1) - i;
                break;
            }
            case '\\':
                // The escaped character is copied as it stands. A backslash at the very end prints
                // nothing, and run = 2 then moves i past the end, which the loop condition allows.
                if (i + 1 < p.size()) out += p[i + 1];
                run = 2;
                break;
            default:
                out += p[i];
                run = 1;
                // Separators keep the hour context: "h:m" is hours and minutes.
                if (c == ':' || c == ' ') hourToken = afterHour;
                break;
        }
        // Set anew after every token that reaches the switch, so any token other than an hour, a
        // colon or a blank ends the hour context.
        afterHour = hourToken;
        i += run;
    }
    return out;
}

}  // namespace tabrook::sql

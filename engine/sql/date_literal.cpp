// #date# literals: month/day/year as the dialect writes them (or year-month-day), with an
// optional time h:mm[:ss] [AM|PM]; a time alone is a time on day zero.
#include <cctype>
#include <string>
#include <vector>

#include "engine/sql/lexer.h"
#include "engine/sql/parser.h"
#include "engine/value/date_time.h"
#include "engine/value/engine_error.h"

namespace tabrook::sql {

namespace {

// The numbers of `part` separated by any of `separators`; false when something else is there.
bool numbersOf(const std::string& part, const char* separators, std::vector<int>& out) {
    std::string digits;
    // The extra separator closes the last number inside the loop: "3/5/2024" is read as
    // "3/5/2024/", giving 3, 5 and 2024.
    for (char c : part + separators[0]) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits += c;
        } else if (std::string(separators).find(c) != std::string::npos) {
            // An empty run means a leading, doubled or trailing separator; the limit of four
            // digits also keeps std::stoi within int.
            if (digits.empty() || digits.size() > 4) return false;
            out.push_back(std::stoi(digits));
            digits.clear();
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

// Splits the text at whitespace and reads the words in order: a date, a time, then AM or PM. `pos`
// counts from zero; the message shows it from one.
Value parseDateLiteral(std::string_view text, size_t pos) {
    // Throws every time; the Value return type only lets callers write `return bad()`.
    auto bad = [&]() -> Value {
        throw EngineError(3075, "syntax error in date: #" + std::string(text) + "# at position " +
                                    std::to_string(pos + 1) +
                                    " is not a date (write #month/day/year#)");
    };
    std::vector<std::string> words;
    std::string word;
    for (char c : std::string(text) + " ") {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty()) words.push_back(word), word.clear();
        } else {
            word += c;
        }
    }
    if (words.empty() || words.size() > 3) return bad();
    DateParts parts;
    size_t next = 0;
    // A colon in the first word means there is no date, so `next` stays 0 and that word is read as
    // the time.
    if (words[0].find(':') == std::string::npos) {
        std::vector<int> n;
        if (!numbersOf(words[0], "/-", n) || n.size() != 3) return bad();
        // A dash at index 4 follows a four-digit year, as in 2024-03-05; 3-5-2024 is read month
        // first.
        const bool yearFirst = words[0].find('-') != std::string::npos && words[0].find('-') == 4;
        int year = yearFirst ? n[0] : n[2], month = yearFirst ? n[1] : n[0],
            day = yearFirst ? n[2] : n[1];
        if (!yearFirst && words[0].find('/') == std::string::npos &&
            words[0].find('-') != std::string::npos) {
            month = n[0];
            day = n[1];
        }
        // With the year last, 0 to 29 become 2000 to 2029 and 30 to 99 become 1930 to 1999; from
        // 100 on the year stays as written.
        if (year < 30 && year >= 0 && (yearFirst ? words[0].size() < 8 : true) && year < 100)
            year += 2000;
        else if (year < 100)
            year += 1900;
        parts.year = year;
        parts.month = month;
        parts.day = day;
        next = 1;
    }
    if (next < words.size()) {
        std::vector<int> t;
        if (!numbersOf(words[next], ":", t) || t.size() < 2 || t.size() > 3) return bad();
        int hour = t[0];
        ++next;
        if (next < words.size()) {
            const std::string half = upper(words[next]);
            if (half != "AM" && half != "PM") return bad();
            // With AM or PM the hour is on the 12-hour clock: 12 AM gives 0, 12 PM stays 12, 3 PM
            // gives 15, and 13 PM is refused.
            if (hour < 1 || hour > 12) return bad();
            if (half == "AM" && hour == 12) hour = 0;
            if (half == "PM" && hour != 12) hour += 12;
            ++next;
        }
        // Refuses words left over, as in "3:00 PM 3/5/2024", where the date follows the time.
        if (next != words.size()) return bad();
        parts.hour = hour;
        parts.minute = t[1];
        parts.second = t.size() > 2 ? t[2] : 0;
    }
    // An EngineError from the conversion is replaced by the syntax error, which quotes the literal
    // and its position.
    try {
        return Value::date(dateTimeOf(parts));
    } catch (const EngineError&) {
        return bad();
    }
}

}  // namespace tabrook::sql

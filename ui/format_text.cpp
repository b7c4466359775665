// Format over the decimal digits of the text itself, so no binary rounding creeps in.
#include "ui/format_text.h"

#include <cctype>
#include <cstdio>
#include <optional>

namespace tabrook::ui {
namespace {

// A decimal number as digits and the place of its point: 0.D x 10^point.
struct Decimal {
    bool negative = false;
    std::string digits;  // no leading zeros; empty for zero
    long point = 0;      // digits before the decimal point (may be negative or beyond digits)
};

// The casts to unsigned char matter because isspace is undefined for negative char values, which
// bytes of non-ASCII text can be.
std::string trimmed(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
    return text.substr(first, last - first);
}

// Reads sign, digits and exponent into a Decimal without going through a double. "-0.0120" gives
// digits "12" and point -1, that is 0.12 x 10^-1 with the negative flag set. Nothing is returned
// unless the whole trimmed text is a number.
std::optional<Decimal> readDecimal(const std::string& raw) {
    const std::string text = trimmed(raw);
    Decimal d;
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) d.negative = text[i++] == '-';
    bool anyDigit = false, seenPoint = false;
    long point = 0;
    std::string digits;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            anyDigit = true;
            if (digits.empty() && c == '0') {
                if (seenPoint) --point;  // a leading zero after the point moves the point left
                continue;
            }
            digits += c;
            if (!seenPoint) ++point;
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    // Rejects a lone sign or point, while "0" passes although it leaves digits empty.
    if (!anyDigit) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            negativeExponent = text[i++] == '-';
        if (i == text.size()) return std::nullopt;
        // The exponent stops growing once it reaches 100000, so a long run of exponent digits
        // cannot overflow; the remaining digits are still consumed.
        long exponent = 0;
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
            if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
        point += negativeExponent ? -exponent : exponent;
    }
    if (i != text.size()) return std::nullopt;
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    d.digits = digits;
    // Zero always gets point 0, so "0.000" and "0e5" end up the same.
    d.point = digits.empty() ? 0 : point;
    return d;
}

// "#,###,##0.00": grouping when the pattern has ",", decimals after ".", zeros before the point
// as the fewest whole digits shown.
struct NumberPattern {
    bool grouping = false;
    int decimals = 0;
    int minWholeDigits = 0;
};

// Any character other than "#", "0", one point and commas before it makes the pattern unreadable.
// "#" adds nothing to the counts, so "#,###,##0.00" gives grouping, two decimals and one whole
// digit.
std::optional<NumberPattern> readNumberPattern(const std::string& pattern) {
    NumberPattern p;
    bool afterPoint = false;
    for (const char c : pattern) {
        if (c == ',' && !afterPoint)
            p.grouping = true;
        else if (c == '.' && !afterPoint)
            afterPoint = true;
        else if (c == '0')
            afterPoint ? ++p.decimals : ++p.minWholeDigits;
        else if (c != '#')
            return std::nullopt;
    }
    return p;
}

// "1234567" as "1,234,567".
std::string grouped(const std::string& whole) {
    std::string out;
    for (size_t i = 0; i < whole.size(); ++i) {
        // A comma goes where the number of digits left is a multiple of three; the test on i keeps
        // "123" from starting with one.
        if (i > 0 && (whole.size() - i) % 3 == 0) out += ',';
        out += whole[i];
    }
    return out;
}

std::string formatNumber(Decimal d, const NumberPattern& p) {
    // Round to p.decimals places, half away from zero.
    const long keep = d.point + p.decimals;
    // keep is how many leading digits survive. For 1234.565 at two decimals the digits are
    // "1234565" with point 4, so keep is 6, the seventh digit 5 rounds up and the result is
    // 1234.57.
    if (keep < 0 || static_cast<size_t>(keep) < d.digits.size()) {
        // A negative keep means the value is below a tenth of the last shown place, so it becomes
        // zero. At keep 0 the first digit alone decides.
        const bool up = keep >= 0 && d.digits[static_cast<size_t>(keep)] >= '5';
        std::string kept = keep > 0 ? d.digits.substr(0, static_cast<size_t>(keep)) : std::string();
        if (up) {
            long at = static_cast<long>(kept.size()) - 1;
            // Nines turn to zeros as the carry moves left. If it runs off the front, a 1 is added
            // and the point moves: 999.5 at no decimals goes from "999" to "1000" with point 4.
            while (at >= 0 && kept[static_cast<size_t>(at)] == '9')
                kept[static_cast<size_t>(at--)] = '0';
            if (at >= 0) {
                ++kept[static_cast<size_t>(at)];
            } else {
                kept.insert(kept.begin(), '1');
                ++d.point;
            }
            if (keep <= 0) d.point = 1 - p.decimals;  // 0.5 at no decimals became 1
        }
        while (!kept.empty() && kept.back() == '0') kept.pop_back();
        d.digits = kept;
        if (d.digits.empty()) d.point = 0;
    }
    std::string whole, fraction;
    // Zeros fill in when the point lies beyond the stored digits: 1e+3 has digits "1" and point 4,
    // giving "1000".
    for (long i = 0; i < d.point; ++i)
        whole += static_cast<size_t>(i) < d.digits.size() ? d.digits[static_cast<size_t>(i)] : '0';
    // A negative index stands for a zero right after the point: 0.05 has digits "5" and point -1,
    // so the fraction is "05".
    for (long i = d.point; i < d.point + p.decimals; ++i)
        fraction += i >= 0 && static_cast<size_t>(i) < d.digits.size()
                        ? d.digits[static_cast<size_t>(i)]
                        : '0';
    while (static_cast<int>(whole.size()) < p.minWholeDigits) whole.insert(whole.begin(), '0');
    if (p.grouping) whole = grouped(whole);
    // The sign is dropped when rounding left no digits, so -0.004 at two decimals shows 0.00.
    std::string out = (d.negative && !d.digits.empty()) ? "-" : "";
    out += whole;
    if (p.decimals > 0) out += "." + fraction;
    return out;
}

std::string formatDate(const std::string& text) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int year = 0, month = 0, day = 0, consumed = 0;
    const std::string t = trimmed(text);
    // The count from %n must be exactly 10, which demands padded parts: "2024-03-05" passes,
    // "2024-3-5" is returned unchanged.
    if (std::sscanf(t.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &consumed) != 3 ||
        consumed != 10 || month < 1 || month > 12 || day < 1 || day > 31)
        return text;
    // Only a space may follow the date; the time after it is dropped without being checked.
    if (t.size() > 10 && t[10] != ' ') return text;
    char out[16];
    std::snprintf(out, sizeof out, "%02d %s %04d", day, kMonths[month - 1], year);
    return out;
}

std::string formatTruth(const std::string& text, const char* yes, const char* no) {
    const std::optional<Decimal> d = readDecimal(text);
    if (!d) return text;
    // No digits means zero, so "-1", "1" and "0.5" all count as true.
    return d->digits.empty() ? no : yes;
}

}  // namespace

// The named patterns are compared first, since their letters would make readNumberPattern fail.
// Otherwise both the pattern and the text must be readable, or the text comes back untouched.
std::string Format(const std::string& text, const std::string& pattern) {
    if (text.empty()) return text;
    if (pattern == "dd mmm yyyy") return formatDate(text);
    if (pattern == "True/False") return formatTruth(text, "True", "False");
    if (pattern == "Yes/No") return formatTruth(text, "Yes", "No");
    const std::optional<NumberPattern> number = readNumberPattern(pattern);
    const std::optional<Decimal> d = readDecimal(text);
    if (!number || !d) return text;
    return formatNumber(*d, *number);
}

}  // namespace tabrook::ui

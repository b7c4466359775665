// Numbers by user patterns: digit placeholders 0 (a digit or 0) and # (a digit or nothing), the
// decimal point, grouping and scaling commas, %, E+/E- exponents and literal text, in up to three
// sections. Rounding is decimal, half away from zero, on the number's shortest decimal form.
#include <cmath>
#include <string>

#include "engine/sql/expr/expr_values.h"
#include "engine/sql/expr/format_patterns.h"
#include "engine/value/decimal_text.h"
#include "engine/value/text_form.h"

namespace tabrook::sql {

namespace {

// Turns a number into text under a user's pattern in three stages. formatNumber cuts the pattern
// into sections and picks one by the value's sign, parseSection reads that section into tokens in
// pattern order plus counts, and render scales and rounds the value and then walks the tokens to
// write it. Counts and tokens must describe the same section, since render sizes its list of digit
// pieces from integerPlaces and takes one piece per integer token. formatNumber also calls
// roundedDigits itself, to see whether a negative value still has a nonzero digit after rounding.
struct Token {
    enum Kind { Digit, Point, Literal, Percent, Exponent } kind;
    char placeholder = 0;  // '0' or '#' for digits; the sign mode '+' or '-' for exponents
    std::string text;      // literal text
    bool fraction = false;
};

// Totals gathered while parsing, so that render knows the scale and the rounding before it writes
// the first token. integerZeros and exponentZeros are minimum widths; fractionPlaces counts 0 and
// # alike and sets the rounding precision.
struct Section {
    std::vector<Token> tokens;
    int integerPlaces = 0, integerZeros = 0;
    int fractionPlaces = 0;
    int exponentZeros = 0;
    bool grouping = false;
    int scaleThousands = 0;
    int percents = 0;
    bool exponent = false;
};

Section parseSection(std::string_view s) {
    Section out;
    bool afterPoint = false, inExponent = false;
    bool pendingComma = false;  // a comma right after an integer placeholder
    auto literal = [&](std::string text) {
        if (!out.tokens.empty() && out.tokens.back().kind == Token::Literal)
            out.tokens.back().text += text;
        else
            out.tokens.push_back({Token::Literal, 0, std::move(text), afterPoint});
    };
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '0' || c == '#') {
            // A digit after a comma shows that the comma was for grouping, so scaling counted so
            // far is dropped. "#,##0" groups, while the commas of "0,," meet no further digit and
            // divide by 1000 twice, so 5000000 gives 5.
            if (pendingComma) {
                out.grouping = true;
                pendingComma = false;
                out.scaleThousands = 0;
            }
            // Placeholders of the exponent make no token: a 0 raises its minimum width and a #
            // adds nothing.
            if (inExponent) {
                if (c == '0') ++out.exponentZeros;
                continue;
            }
            out.tokens.push_back({Token::Digit, c, {}, afterPoint});
            if (afterPoint) {
                ++out.fractionPlaces;
            } else {
                ++out.integerPlaces;
            }
        } else if (c == ',' && !afterPoint && out.integerPlaces > 0 && !inExponent) {
            // The earlier comma is counted for scaling once another follows it, and the new one
            // waits in its place. A comma before the first integer placeholder or after the point
            // does not get here and is literal text.
            if (pendingComma) ++out.scaleThousands;
            pendingComma = true;
        } else if (c == '.' && !afterPoint && !inExponent) {
            if (pendingComma) ++out.scaleThousands;
            pendingComma = false;
            afterPoint = true;
            out.tokens.push_back({Token::Point, 0, {}, false});
        } else if ((c == 'E' || c == 'e') && i + 1 < s.size() &&
                   (s[i + 1] == '+' || s[i + 1] == '-') && !out.exponent) {
            if (pendingComma) ++out.scaleThousands;
            pendingComma = false;
            // Digit placeholders now belong to the exponent until some other character ends it. A
            // later E+ in the same section is literal text.
            out.exponent = inExponent = true;
            out.tokens.push_back({Token::Exponent, s[i + 1], std::string(1, c), afterPoint});
            ++i;
        } else {
            if (pendingComma) ++out.scaleThousands;
            pendingComma = false;
            if (inExponent) inExponent = false;
            if (c == '%') {
                ++out.percents;
                out.tokens.push_back({Token::Percent, 0, "%", afterPoint});
            } else if (c == '"') {
                const size_t end = s.find('"', i + 1);
                literal(std::string(
                    s.substr(i + 1, end == std::string_view::npos ? end : end - i - 1)));
                // An unclosed quote takes the rest of the section as its text, and moving i to the
                // end stops the loop.
                i = end == std::string_view::npos ? s.size() : end;
            } else if (c == '\\' && i + 1 < s.size()) {
                literal(std::string(1, s[++i]));
            } else {
                literal(std::string(1, c));
            }
        }
    }
    if (pendingComma) ++out.scaleThousands;
    // An integer "0" placeholder counts from the first 0 to the point: "#0" pads to one digit.
    int zeros = 0;
    bool seenZero = false;
    for (const Token& t : out.tokens) {
        if (t.kind == Token::Digit && !t.fraction) {
            if (t.placeholder == '0') seenZero = true;
            if (seenZero) ++zeros;
        }
    }
    out.integerZeros = zeros;
    return out;
}

// The digits of |value| rounded to `places` decimals: integer digits (no leading zeros) and
// exactly `places` fraction digits.
void roundedDigits(double value, int places, std::string& integer, std::string& fraction) {
    Decimal d;
    const std::string text = textOfDouble(std::fabs(value));
    scanDecimal(text, d);
    // All digits with the point at position `pointAt` (may be negative or beyond the end).
    std::string digits = d.digits;
    // The point lies size plus exponent digits from the left: 12.5 as digits 125 with exponent -1
    // gives 2. A negative position becomes leading zeros, so 125 with exponent -5 turns into 00125
    // with the point at 0.
    int64_t pointAt = static_cast<int64_t>(digits.size()) + d.exponent;
    if (pointAt < 0) {
        digits.insert(0, static_cast<size_t>(-pointAt), '0');
        pointAt = 0;
    }
    // Ensures that the wanted fraction digits exist; for a positive exponent this also fills in
    // the zeros of the integer part.
    if (static_cast<int64_t>(digits.size()) < pointAt + places)
        digits.append(static_cast<size_t>(pointAt + places - static_cast<int64_t>(digits.size())),
                      '0');
    const size_t keep = static_cast<size_t>(pointAt + places);
    // The first dropped digit alone decides, which is enough for half away from zero. 1.005 to two
    // places keeps 100, sees the 5 and becomes 1.01, although the binary double lies slightly
    // below 1.005.
    const bool roundUp = digits.size() > keep && digits[keep] >= '5';
    digits.resize(keep);
    if (roundUp) {
        // Carries through trailing nines. If no kept digit can take the carry, a 1 goes in front
        // and the point moves right with it: 9.96 to one place runs 99, 00, 100 and reads 10.0.
        // This also covers keep being 0, where 0.6 to no places becomes 1.
        size_t i = keep;
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0) {
            digits.insert(0, 1, '1');
            ++pointAt;
        } else {
            ++digits[i - 1];
        }
    }
    integer = digits.substr(0, static_cast<size_t>(pointAt));
    fraction = digits.substr(static_cast<size_t>(pointAt));
    // A zero integer part becomes an empty string, so # placeholders show nothing for it and
    // render adds back the zeros that 0 placeholders demand.
    const size_t firstNonZero = integer.find_first_not_of('0');
    integer = firstNonZero == std::string::npos ? "" : integer.substr(firstNonZero);
}

// A comma goes before a digit when the digits left from there are a multiple of three: in 1234567
// that is before the 2 (six left) and the 5 (three left).
std::string grouped(const std::string& digits) {
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Works on the absolute value, so the sign shows only through withMinus. A section written for
// negative numbers brings its own mark, such as the parentheses in "(0)".
std::string render(double value, const Section& s, bool withMinus) {
    double v = std::fabs(value);
    for (int i = 0; i < s.percents; ++i) v *= 100;
    for (int i = 0; i < s.scaleThousands; ++i) v /= 1000;
    int exponent = 0;
    // Zero has no finite logarithm, so it skips this step and keeps exponent 0.
    if (s.exponent && v != 0) {
        const int integerDigits = std::max(1, s.integerPlaces);
        // The exponent leaves as many integer digits as there are integer placeholders: 12345 gets
        // exponent 4 under "0.00E+00" and is written 1.23E+04, but exponent 2 under "##0.0E+0",
        // written 123.5E+2.
        exponent = static_cast<int>(std::floor(std::log10(v))) - (integerDigits - 1);
        v /= std::pow(10.0, exponent);
        // A trial rounding, because rounding can add a digit. 9996 under "0.00E+00" scales to
        // 9.996, which rounds to 10.00, so the exponent rises to 4 and the result is 1.00E+04.
        std::string i, f;
        roundedDigits(v, s.fractionPlaces, i, f);
        if (static_cast<int>(i.size()) > integerDigits) {  // rounding carried into a new digit
            ++exponent;
            v /= 10;
        }
    }
    std::string integer, fraction;
    roundedDigits(v, s.fractionPlaces, integer, fraction);
    // Pad to the 0 placeholders; drop trailing zeros that only # placeholders hold.
    if (static_cast<int>(integer.size()) < s.integerZeros)
        integer.insert(0, static_cast<size_t>(s.integerZeros - static_cast<int>(integer.size())),
                       '0');
    // Position of the last 0 among the fraction placeholders, below which trailing zeros may not
    // be cut. Under "0.0##" it is 1, so 1.5 keeps 5 out of 500 and 2 keeps one 0 out of 000.
    int fractionZeros = 0;
    {
        int k = 0;
        for (const Token& t : s.tokens) {
            if (t.kind == Token::Digit && t.fraction) {
                ++k;
                if (t.placeholder == '0') fractionZeros = k;
            }
        }
    }
    while (static_cast<int>(fraction.size()) > fractionZeros && fraction.back() == '0')
        fraction.pop_back();

    std::string out = withMinus ? "-" : "";
    // Integer digits fill the integer placeholders from the right; the leftmost takes the rest.
    // With grouping they are written as one block at the first placeholder.
    std::vector<std::string> perPlaceholder(static_cast<size_t>(s.integerPlaces));
    if (s.grouping) {
        if (s.integerPlaces > 0) perPlaceholder[0] = grouped(integer);
    } else {
        // Each placeholder but the leftmost takes one digit, so literals between them keep their
        // place: 12345 under "0-00" gives 123-45. When digits run out, the placeholders further
        // left stay empty.
        int remaining = static_cast<int>(integer.size());
        for (int p = s.integerPlaces - 1; p >= 0; --p) {
            if (p == 0) {
                perPlaceholder[0] = integer.substr(0, static_cast<size_t>(remaining));
            } else if (remaining > 0) {
                perPlaceholder[static_cast<size_t>(p)] =
                    integer.substr(static_cast<size_t>(--remaining), 1);
            }
        }
    }
    int integerIndex = 0, fractionIndex = 0;
    bool integerWritten = false;
    for (const Token& t : s.tokens) {
        switch (t.kind) {
            case Token::Digit:
                if (!t.fraction) {
                    out += perPlaceholder[static_cast<size_t>(integerIndex++)];
                    integerWritten = true;
                } else if (fractionIndex < static_cast<int>(fraction.size())) {
                    out += fraction[static_cast<size_t>(fractionIndex++)];
                }
                break;
            case Token::Point:
                // With no integer placeholder the whole part goes just before the point, so ".00"
                // writes 12.5 as 12.50.
                if (!integerWritten && s.integerPlaces == 0) out += integer;
                integerWritten = true;
                out += '.';
                break;
            case Token::Exponent: {
                out += t.text;
                // A negative exponent shows its sign in both modes; a positive one shows it only
                // for E+.
                if (exponent < 0)
                    out += '-';
                else if (t.placeholder == '+')
                    out += '+';
                std::string e = std::to_string(std::abs(exponent));
                if (static_cast<int>(e.size()) < s.exponentZeros)
                    e.insert(0, static_cast<size_t>(s.exponentZeros - static_cast<int>(e.size())),
                             '0');
                out += e;
                break;
            }
            case Token::Percent:
            case Token::Literal:
                out += t.text;
                break;
        }
    }
    if (!integerWritten && s.integerPlaces == 0 && s.fractionPlaces == 0) out += integer;
    return out;
}

}  // namespace

// Quotes and backslashes stay in the pieces, because parseSection interprets them again. There is
// at least one section, even for an empty pattern, which lets formatNumber read sections[0]
// unchecked. A backslash inside quotes is an ordinary character.
std::vector<std::string> formatSections(std::string_view pattern) {
    std::vector<std::string> sections(1);
    bool quoted = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '"') quoted = !quoted;
        if (c == '\\' && !quoted && i + 1 < pattern.size()) {
            sections.back() += c;
            sections.back() += pattern[++i];
            continue;
        }
        if (c == ';' && !quoted) {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

// Follows the quoting rules of formatSections: the character after an unquoted backslash is
// skipped, so "\0" has no placeholder.
bool hasDigitPlaceholder(std::string_view section) {
    bool quoted = false;
    for (size_t i = 0; i < section.size(); ++i) {
        const char c = section[i];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '\\')
            ++i;
        else if (!quoted && (c == '0' || c == '#'))
            return true;
    }
    return false;
}

std::string formatNumber(double value, std::string_view pattern) {
    // Infinities and NaN have no digits to place (percent scaling can make one too).
    if (!std::isfinite(value) || !std::isfinite(value * 100)) return vbaNumberText(value, 15);
    const std::vector<std::string> sections = formatSections(pattern);
    // An empty second or third section falls back to the first. -5 under "0;(0)" gives (5), while
    // under "0;" it uses the first section and a minus sign.
    if (value < 0 && sections.size() >= 2 && !sections[1].empty())
        return render(value, parseSection(sections[1]), false);
    if (value == 0 && sections.size() >= 3 && !sections[2].empty())
        return render(value, parseSection(sections[2]), false);
    const Section first = parseSection(sections[0]);
    // A negative number that rounds to zero in the first section shows no minus sign.
    std::string integer, fraction;
    // The integer part comes back empty when it is zero, so any digit other than 0 in either
    // string means something is left to sign. -0.004 under "0.00" leaves only 00 and is written
    // 0.00.
    roundedDigits(value, first.fractionPlaces, integer, fraction);
    const bool showsDigits = first.exponent || first.percents > 0 || first.scaleThousands > 0 ||
                             integer.find_first_not_of('0') != std::string::npos ||
                             fraction.find_first_not_of('0') != std::string::npos;
    return render(value, first, value < 0 && showsDigits);
}

}  // namespace tabrook::sql

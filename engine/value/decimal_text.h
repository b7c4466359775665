// Exact decimal numbers read from text, shared by number_text and value_from_text.
// A number is kept as its significant digits and a power of ten, so rounding it to a fixed
// number of decimal places (whole numbers, currency) is exact, with no binary round trip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tabrook {

struct Decimal {
    bool negative = false;
    std::string digits;    // significant digits without leading or trailing zeros; empty for zero
    int64_t exponent = 0;  // the value is digits * 10^exponent
};

// Reads the number at the start of `text`: an optional sign, digits with an optional "." and
// fraction (at least one digit in all), then an optional exponent (e/E, optional sign, digits),
// taken only when complete. Returns how many characters were used; 0 when no number starts there.
std::size_t scanDecimal(std::string_view text, Decimal& out);

// Reads `text` as one number with nothing before or after it.
std::optional<Decimal> parseDecimal(std::string_view text);

// The value times 10^scale rounded to a whole number, half to even; nullopt outside int64_t.
std::optional<int64_t> roundDecimal(const Decimal& d, int scale);

// The nearest double / float; nullopt when the magnitude is too large (tiny values become 0).
std::optional<double> decimalToDouble(const Decimal& d);
std::optional<float> decimalToFloat(const Decimal& d);

}  // namespace tabrook

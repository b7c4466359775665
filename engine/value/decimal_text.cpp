// Exact decimal numbers read from text: scanning, rounding to a scale, nearest binary value.
#include "engine/value/decimal_text.h"

#include <charconv>
#include <limits>

namespace tabrook {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Exponents beyond this are clamped while reading; any such number is far out of every range.
constexpr int64_t exponentClamp = 1'000'000'000;

template <typename T>
std::optional<T> decimalToBinary(const Decimal& d) {
    if (d.digits.empty()) return d.negative ? -T(0) : T(0);
    std::string text = d.digits + "e" + std::to_string(d.exponent);
    T value{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Out of range either way: a magnitude of at least 1 overflowed, a smaller one underflowed.
        if (static_cast<int64_t>(d.digits.size()) + d.exponent > 0) return std::nullopt;
        value = T(0);
    }
    return d.negative ? -value : value;
}

}  // namespace

std::size_t scanDecimal(std::string_view text, Decimal& out) {
    out = Decimal{};
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) out.negative = text[i++] == '-';
    bool anyDigit = false;
    int64_t fractionDigits = 0;
    int64_t droppedZeros = 0;  // zeros after the last significant digit seen so far
    auto takeDigit = [&](char c, bool inFraction) {
        anyDigit = true;
        if (inFraction) ++fractionDigits;
        if (c == '0') {
            if (!out.digits.empty()) ++droppedZeros;
            return;
        }
        out.digits.append(static_cast<std::size_t>(droppedZeros), '0');
        droppedZeros = 0;
        out.digits.push_back(c);
    };
    for (; i < text.size() && isDigit(text[i]); ++i) takeDigit(text[i], false);
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && isDigit(text[i]); ++i) takeDigit(text[i], true);
    }
    if (!anyDigit) {
        out = Decimal{};
        return 0;
    }
    int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool negativeExponent = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) negativeExponent = text[j++] == '-';
        if (j < text.size() && isDigit(text[j])) {
            for (; j < text.size() && isDigit(text[j]); ++j) {
                if (exponent < exponentClamp) exponent = exponent * 10 + (text[j] - '0');
            }
            if (negativeExponent) exponent = -exponent;
            i = j;
        }
    }
    out.exponent = exponent + droppedZeros - fractionDigits;
    if (out.digits.empty()) out.exponent = 0;
    return i;
}

std::optional<Decimal> parseDecimal(std::string_view text) {
    Decimal d;
    if (text.empty() || scanDecimal(text, d) != text.size()) return std::nullopt;
    return d;
}

std::optional<int64_t> roundDecimal(const Decimal& d, int scale) {
    if (d.digits.empty()) return 0;
    const uint64_t limit = d.negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    const int64_t count = static_cast<int64_t>(d.digits.size());
    const int64_t shift = d.exponent + scale;  // digits to append (> 0) or to drop (< 0)
    const int64_t kept = shift >= 0 ? count : count + shift;
    if (kept + (shift > 0 ? shift : 0) > 19) return std::nullopt;  // at least 10^19

    uint64_t magnitude = 0;
    for (int64_t k = 0; k < kept; ++k) magnitude = magnitude * 10 + (d.digits[k] - '0');
    for (int64_t k = 0; k < shift; ++k) magnitude *= 10;
    if (kept < count) {
        // Half to even on the dropped digits; they carry no trailing zeros, so a 5 followed by
        // anything is above half. A number wholly below the last kept place rounds to zero.
        const int64_t first = kept < 0 ? -1 : kept;
        if (first >= 0) {
            const char c = d.digits[first];
            const bool more = first + 1 < count;
            if (c > '5' || (c == '5' && (more || magnitude % 2 == 1))) ++magnitude;
        }
    }
    if (magnitude > limit) return std::nullopt;
    if (!d.negative) return static_cast<int64_t>(magnitude);
    if (magnitude == 0) return 0;
    return -static_cast<int64_t>(magnitude - 1) - 1;
}

std::optional<double> decimalToDouble(const Decimal& d) { return decimalToBinary<double>(d); }
std::optional<float> decimalToFloat(const Decimal& d) { return decimalToBinary<float>(d); }

}  // namespace tabrook

// Reading the number at the start of a text; rounding numbers into Byte, Integer, Long, Currency.
#include "engine/value/number_text.h"

#include <cmath>
#include <string>

#include "engine/value/decimal_text.h"
#include "engine/value/engine_error.h"
#include "engine/value/text_form.h"

namespace tabrook {

namespace {

bool isSkippedBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

[[noreturn]] void throwOverflow(double value, const char* typeName) {
    throw EngineError(err::Overflow,
                      "overflow: " + textOfDouble(value) + " does not fit in a " + typeName);
}

double roundHalfEven(double value) {
    const double nearest = std::round(value);  // halves away from zero
    // A difference of exactly 0.5 marks a tie, and rounding half the value picks the even
    // neighbour: 2.5 gives 2 * round(1.25) = 2, 3.5 gives 2 * round(1.75) = 4.
    if (std::fabs(value - nearest) == 0.5) return 2.0 * std::round(value / 2.0);
    return nearest;
}

template <typename T>
T roundToWhole(double value, double low, double high, const char* typeName) {
    const double rounded = roundHalfEven(value);
    // Written as a negation so that NaN, which fails both comparisons, also throws. It must come
    // before the cast, which is undefined for a value outside T.
    if (!(rounded >= low && rounded <= high)) throwOverflow(value, typeName);
    return static_cast<T>(rounded);
}

}  // namespace

double NumberFromText(std::string_view text) {
    std::string compact;
    compact.reserve(text.size());
    for (char c : text) {
        if (!isSkippedBlank(c)) compact.push_back(c);
    }
    Decimal number;
    // Zero characters used means no number at the start. Otherwise anything after the number is
    // ignored.
    if (scanDecimal(compact, number) == 0) return 0;
    const auto value = decimalToDouble(number);
    // Empty only for a magnitude that is too large; a tiny number has already become 0.
    if (!value) {
        throw EngineError(err::Overflow, "overflow: the number in \"" + std::string(text) +
                                             "\" is too large");
    }
    return *value;
}

uint8_t roundToByte(double value) { return roundToWhole<uint8_t>(value, 0, 255, "Byte"); }

int16_t roundToInteger(double value) {
    return roundToWhole<int16_t>(value, -32768, 32767, "Integer");
}

int32_t roundToLong(double value) {
    return roundToWhole<int32_t>(value, -2147483648.0, 2147483647.0, "Long");
}

Currency roundToCurrency(double value) {
    if (!std::isfinite(value)) throwOverflow(value, "Currency");
    const auto number = parseDecimal(textOfDouble(value));
    // For 0.00015 the digits are 15 with exponent -5. Scale 4 drops the 5, a tie, and the odd 1
    // goes up to 2, stored as 0.0002. A count outside int64_t gives nullopt.
    const auto scaled = number ? roundDecimal(*number, 4) : std::nullopt;
    if (!scaled) throwOverflow(value, "Currency");
    return Currency{*scaled};
}

}  // namespace tabrook

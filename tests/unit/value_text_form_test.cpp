// The lossless text form of every kind of Value.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/value/text_form.h"

using namespace tabrook;

namespace {

struct TextCase {
    Value value;
    const char* text;
};

Guid guidOf(std::initializer_list<uint8_t> bytes) {
    Guid g;
    std::copy(bytes.begin(), bytes.end(), g.bytes.begin());
    return g;
}

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

}  // namespace

TEST(ValueTextForm, EachKindHasItsText) {
    const TextCase cases[] = {
        {Value{}, ""},
        {Value::boolean(true), "-1"},
        {Value::boolean(false), "0"},
        {Value::byte(255), "255"},
        {Value::integer(-32768), "-32768"},
        {Value::longInt(std::numeric_limits<int32_t>::min()), "-2147483648"},
        {Value::longInt(2147483647), "2147483647"},
        {Value::text("a\tb  "), "a\tb  "},
        {Value::text(""), ""},
        {Value::binary({0x00, 0xFF, 0x1A}), "00FF1A"},
        {Value::binary({}), ""},
        {Value::guid(guidOf({0x6A, 0x27, 0x39, 0x8E, 0xA8, 0xBC, 0xC4, 0x4A, 0x89, 0x1E, 0x49, 0x91,
                             0x1D, 0x84, 0x38, 0xDD})),
         "{8E39276A-BCA8-4AC4-891E-49911D8438DD}"},
    };
    for (const auto& c : cases) EXPECT_EQ(textOf(c.value), c.text);
}

TEST(ValueTextForm, CurrencyHasUpToFourDecimalsWithoutTrailingZeros) {
    const struct {
        int64_t scaled;
        const char* text;
    } cases[] = {
        {0, "0"},
        {35000, "3.5"},
        {-123456, "-12.3456"},
        {1, "0.0001"},
        {-1, "-0.0001"},
        {-9999, "-0.9999"},
        {10000000, "1000"},
        {10100, "1.01"},
        {std::numeric_limits<int64_t>::max(), "922337203685477.5807"},
        {std::numeric_limits<int64_t>::min(), "-922337203685477.5808"},
    };
    for (const auto& c : cases) EXPECT_EQ(textOf(Value::currency(Currency{c.scaled})), c.text);
}

TEST(ValueTextForm, FloatingNumbersUseTheShortestRoundTripForm) {
    const struct {
        Value value;
        const char* text;
    } cases[] = {
        {Value::single(444.555f), "444.555"},
        {Value::single(0.1f), "0.1"},
        {Value::single(16777217.0f), "16777216"},
        {Value::single(std::numeric_limits<float>::max()), "3.4028235e+38"},
        {Value::single(-std::numeric_limits<float>::infinity()), "-inf"},
        {Value::dbl(0.1), "0.1"},
        {Value::dbl(0.1 + 0.2), "0.30000000000000004"},
        {Value::dbl(1.0 / 3), "0.3333333333333333"},
        {Value::dbl(1e300), "1e+300"},
        {Value::dbl(1.5e-7), "1.5e-07"},
        {Value::dbl(-0.0), "-0"},
        {Value::dbl(123456789), "123456789"},
        {Value::dbl(inf), "inf"},
        {Value::dbl(-inf), "-inf"},
        {Value::dbl(nan), "nan"},
        {Value::dbl(-nan), "nan"},
        {Value::dbl(std::numeric_limits<double>::denorm_min()), "5e-324"},
    };
    for (const auto& c : cases) EXPECT_EQ(textOf(c.value), c.text);
}

TEST(ValueTextForm, DatesShowTheTimeOnlyWhenThereIsOne) {
    const struct {
        double days;
        const char* text;
    } cases[] = {
        {0, "1899-12-30"},
        {36526, "2000-01-01"},
        {36526.5, "2000-01-01 12:00:00"},
        {36526 + 1.0 / 86400, "2000-01-01 00:00:01"},
        {-1.1, "1899-12-29 02:24:00"},
        {-0.5, "1899-12-30 12:00:00"},
        {-657434, "0100-01-01"},
        {-657434.75, "0100-01-01 18:00:00"},
        {2958465 + 86399.0 / 86400, "9999-12-31 23:59:59"},
        {1 + 86399.6 / 86400, "1900-01-01"},
        // Outside years 100..9999 the day count itself is the text.
        {2958466, "2958466"},
        {-657435, "-657435"},
        {2958465 + 86399.6 / 86400, "2958465.9999953704"},
        {1e300, "1e+300"},
        {nan, "nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(textOf(Value::date(DateTime{c.days})), c.text) << c.days;
}

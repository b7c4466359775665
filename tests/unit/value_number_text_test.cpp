// NumberFromText and the rounding rule (nearest, half to even; overflow is error 6).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/value/engine_error.h"
#include "engine/value/number_text.h"

using namespace tabrook;

namespace {

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

template <typename F>
void expectOverflow(F&& f, const std::string& mentions) {
    try {
        f();
        ADD_FAILURE() << "no overflow for " << mentions;
    } catch (const EngineError& e) {
        EXPECT_EQ(e.number, err::Overflow);
        EXPECT_NE(e.text.find(mentions), std::string::npos) << e.text;
    }
}

}  // namespace

TEST(ValueNumberText, ReadsTheNumberATextBeginsWith) {
    const struct {
        const char* text;
        double number;
    } cases[] = {
        {"  1 2.5x", 12.5}, {"-.5", -0.5},   {"abc", 0},        {"1e3", 1000},   {"1e", 1},
        {"--1", 0},         {"", 0},         {"+7", 7},         {"1.2.3", 1.2},  {"1e+2x", 100},
        {"1E-2", 0.01},     {"\t-\r\n3", -3}, {"1 e 2", 100},   {".5", 0.5},     {".", 0},
        {"5.", 5},          {"-", 0},        {"0x10", 0},       {"12,5", 12},    {"1e-400", 0},
        {"1e-", 1},         {"2e+x", 2},     {"007", 7},        {"x1", 0},       {"  ", 0},
        {"0.1", 0.1},       {"123456789012345678901234567890", 1.2345678901234568e29},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberFromText(c.text), c.number) << '"' << c.text << '"';
    EXPECT_TRUE(std::signbit(NumberFromText("-0")));
}

TEST(ValueNumberText, ANumberTooLargeForADoubleIsAnOverflow) {
    expectOverflow([] { NumberFromText("1e400"); }, "1e400");
    expectOverflow([] { NumberFromText("-2e308x"); }, "2e308");
}

TEST(ValueNumberText, WholeNumbersRoundHalfToEven) {
    const struct {
        double value;
        int16_t rounded;
    } cases[] = {
        {0.5, 0},    {1.5, 2},       {2.5, 2},         {3.5, 4},      {-0.5, 0},
        {-1.5, -2},  {-2.5, -2},     {2.4999999, 2},   {2.5000001, 3}, {-2.5000001, -3},
        {0.49999999999999994, 0},    {32767.49, 32767}, {-32768.5, -32768}, {1e-300, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(roundToInteger(c.value), c.rounded) << c.value;
    EXPECT_EQ(roundToByte(254.5), 254);
    EXPECT_EQ(roundToByte(255.4), 255);
    EXPECT_EQ(roundToByte(-0.5), 0);
    EXPECT_EQ(roundToLong(2147483646.5), 2147483646);
    EXPECT_EQ(roundToLong(-2147483648.5), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(roundToLong(2147483647.4), 2147483647);
}

TEST(ValueNumberText, WholeNumbersOutOfRangeOverflow) {
    for (double v : {255.5, -0.51, 256.0, notANumber, infinity}) {
        expectOverflow([&] { roundToByte(v); }, "Byte");
    }
    for (double v : {32767.5, -32768.51, 1e10, -infinity, notANumber}) {
        expectOverflow([&] { roundToInteger(v); }, "Integer");
    }
    for (double v : {2147483647.5, -2147483648.51, 1e300, notANumber}) {
        expectOverflow([&] { roundToLong(v); }, "Long");
    }
    expectOverflow([] { roundToInteger(40000.25); }, "40000.25");
}

TEST(ValueNumberText, CurrencyRoundsTheIntendedDecimalHalfToEven) {
    const struct {
        double value;
        int64_t scaled;
    } cases[] = {
        {0.00005, 0},          {0.00015, 2},       {0.00025, 2},       {0.00035, 4},
        {-0.00005, 0},         {-0.00015, -2},     {1.23456, 12346},   {1.23455, 12346},
        {1.23445, 12344},      {3.5, 35000},       {0.1 + 0.2, 3000},  {1e-300, 0},
        {0.000050001, 1},      {12345678.12345, 123456781234},         {-0.0, 0},
        {922337203685477.5, 9223372036854775000}, {-922337203685477.5, -9223372036854775000},
        {1e14, 1000000000000000000},
    };
    for (const auto& c : cases) EXPECT_EQ(roundToCurrency(c.value).scaled, c.scaled) << c.value;
}

TEST(ValueNumberText, CurrencyOutOfRangeOrNotANumberOverflows) {
    // 922337203685477.5807 is not a double; the nearest one, ...477.625, is above the maximum.
    for (double v : {922337203685477.5807, -922337203685478.0, 1e15, 1e300, infinity, -infinity, notANumber}) {
        expectOverflow([&] { roundToCurrency(v); }, "Currency");
    }
}

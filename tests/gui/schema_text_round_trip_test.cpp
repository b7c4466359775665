// valueThroughText gives, bit for bit, what writing a value's text form into a field of its type
// reads back (the modify-mode rebuild relies on it for every value it moves), for extremes and
// random values of each type, dates off whole seconds and NaNs included.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/value/date_time.h"
#include "engine/value/engine_error.h"
#include "engine/value/text_form.h"
#include "engine/value/value_from_text.h"
#include "schema/text_round_trip.h"

namespace tabrook::testing {
namespace {

// Checks valueThroughText against the longer way round, valueFromText(textOf(v)), which serves as
// the reference. samplesOf builds the values for one field type, the main test sends each through
// both ways, and sameBits decides whether the two results agree. A second test covers values whose
// kind differs from the field's. The random samples all draw from this one generator; its fixed
// seed repeats the same 64-bit sequence each run, but an added or removed draw shifts the values
// of the types sampled after it.
std::mt19937_64 random64(77);

// Equal kinds and equal bits: NaN payloads and signs and -0.0 count.
bool sameBits(const Value& a, const Value& b) {
    // The kinds must match before the switch, which looks only at a's kind and then reads both
    // values through that kind's accessor.
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case Value::Kind::Single:
            // Comparing floats with == would not do: a NaN is unequal to itself, and -0.0 equals
            // 0.0.
            return std::bit_cast<uint32_t>(a.asSingle()) == std::bit_cast<uint32_t>(b.asSingle());
        case Value::Kind::Double:
            return std::bit_cast<uint64_t>(a.asDouble()) == std::bit_cast<uint64_t>(b.asDouble());
        case Value::Kind::Date:
            // A date is a double count of days, so it needs the same comparison by bits.
            return std::bit_cast<uint64_t>(a.asDate().days) ==
                   std::bit_cast<uint64_t>(b.asDate().days);
        default:
            return a == b;
    }
}

// Small types are covered completely; the larger ones get hand-picked edge values followed by
// random ones.
std::vector<Value> samplesOf(DataType type) {
    constexpr int count = 20000;
    std::vector<Value> values;
    // Yields 64 random bits; the casts below to 32-bit types keep the low half.
    auto bits = [] { return random64(); };
    switch (type) {
        case DataType::Boolean:
            values = {Value::boolean(true), Value::boolean(false)};
            break;
        case DataType::Byte:
            // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would
            // not end.
            for (int i = 0; i < 256; ++i) values.push_back(Value::byte(uint8_t(i)));
            break;
        case DataType::Integer:
            // All 65536 values. An int16_t counter could not pass 32767, so the condition would
            // stay true.
            for (int i = -32768; i <= 32767; ++i) values.push_back(Value::integer(int16_t(i)));
            break;
        case DataType::Long:
            values = {Value::longInt(INT32_MIN), Value::longInt(INT32_MAX)};
            for (int i = 0; i < count; ++i) values.push_back(Value::longInt(int32_t(bits())));
            break;
        case DataType::Currency:
            // INT64_MIN has no positive counterpart in 64 bits, so code that negates the amount
            // before writing its digits would overflow here.
            for (int64_t s : {INT64_MIN, INT64_MAX, int64_t{0}, int64_t{-1}, int64_t{123450}})
                values.push_back(Value::currency({s}));
            for (int i = 0; i < count; ++i) values.push_back(Value::currency({int64_t(bits())}));
            break;
        case DataType::Single:
            for (float f :
                 {-0.0f, std::numeric_limits<float>::denorm_min(),
                  std::numeric_limits<float>::max(), -std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::quiet_NaN()})
                values.push_back(Value::single(f));
            // Random bit patterns spread over all exponents instead of clustering in one range.
            // One pattern in 256 has the exponent of infinities and NaNs, so about 78 of the 20000
            // are such values.
            for (int i = 0; i < count; ++i)
                values.push_back(Value::single(std::bit_cast<float>(uint32_t(bits()))));
            break;
        case DataType::Double:
            for (double d :
                 {-0.0, 0.1, std::numeric_limits<double>::denorm_min(),
                  std::numeric_limits<double>::lowest(), std::numeric_limits<double>::infinity(),
                  -std::numeric_limits<double>::quiet_NaN()})
                values.push_back(Value::dbl(d));
            // Here one pattern in 2048 is an infinity or NaN, about 10 of the 20000.
            for (int i = 0; i < count; ++i)
                values.push_back(Value::dbl(std::bit_cast<double>(bits())));
            break;
        case DataType::Date: {
            // Whole seconds, parts of a second, before 1899-12-30, the ends of years 100..9999,
            // outside them, 23:59:59.6 (the next day), NaN and infinity.
            for (double d :
                 {45352.4375, 45352.123456789, -0.5, -1.25, -657434.0, 2958465.99999, 2958466.5,
                  -657435.5, 1e300, -1e9, 0.99999999, std::numeric_limits<double>::infinity(),
                  -std::numeric_limits<double>::quiet_NaN()})
                values.push_back(Value::date({d}));
            // The range reaches past both ends of the valid dates, so roughly 2 percent of these
            // draws (about 84100 of 3700000 days) fall outside them.
            std::uniform_real_distribution<double> days(-700000, 3000000);
            for (int i = 0; i < count; ++i) {
                values.push_back(Value::date({days(random64)}));
                // Raw bits add the huge, tiny and NaN day counts that the even distribution above
                // does not reach.
                values.push_back(Value::date({std::bit_cast<double>(bits())}));
            }
            break;
        }
        default: {  // Text and Memo
            values = {Value::text(""), Value::text("  padded  "), Value::text("-1"),
                      Value::text("\xC3\xA9t\xC3\xA9"), Value::text(std::string(300, 'x'))};
            const std::string alphabet = " \t\r\n-+.e0123456789:aZ";
            for (int i = 0; i < count; ++i) {
                // Lengths run from 0 to 19, so about one string in twenty is empty.
                std::string s(random64() % 20, ' ');
                for (char& c : s) c = alphabet[random64() % alphabet.size()];
                values.push_back(Value::text(s));
            }
        }
    }
    return values;
}

TEST(ValueThroughTextTest, GivesWhatTheTextFormReadsBackForEveryType) {
    for (DataType type :
         {DataType::Boolean, DataType::Byte, DataType::Integer, DataType::Long, DataType::Currency,
          DataType::Single, DataType::Double, DataType::Date, DataType::Text, DataType::Memo}) {
        SCOPED_TRACE(dataTypeName(type));
        for (const Value& v : samplesOf(type)) {
            // The reference result. An exception from either conversion fails the test, so each
            // sample must be readable in its own type.
            const Value expected = valueFromText(textOf(v), type, "F");
            const Value got = valueThroughText(v, type, "F");
            // The assertion leaves the whole test at the first mismatch, which avoids thousands of
            // repeated failures.
            ASSERT_TRUE(sameBits(got, expected)) << textOf(v) << " gives " << textOf(got);
        }
    }
}

// A value of another kind than the field's goes through its text, refusals included.
TEST(ValueThroughTextTest, OtherKindsGoThroughTheTextItself) {
    EXPECT_EQ(valueThroughText(Value::longInt(-12), DataType::Text, "F"), Value::text("-12"));
    EXPECT_EQ(valueThroughText(Value::text(" 42 "), DataType::Long, "F"), Value::longInt(42));
    // True reads as -1 in a number field, not 1.
    EXPECT_EQ(valueThroughText(Value::boolean(true), DataType::Integer, "F"), Value::integer(-1));
    // Binary data without bytes comes back as Null.
    EXPECT_EQ(valueThroughText(Value::binary({}), DataType::LongBinary, "F"), Value());
    // 40000 is above 32767, the largest Integer, and the refusal arrives as an exception, not as
    // Null.
    EXPECT_THROW(valueThroughText(Value::text("40000"), DataType::Integer, "F"), EngineError);
    EXPECT_EQ(valueThroughText(Value(), DataType::Text, "F"), Value());  // a Null stays Null
}

}  // namespace
}  // namespace tabrook::testing

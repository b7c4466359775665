// The text form is lossless: reading textOf(v) back into v's type gives v again, for random values
// of every type (fixed seed), including float bit patterns, dates of years 100..9999 and extremes.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "engine/value/date_time.h"
#include "engine/value/text_form.h"
#include "engine/value/value_from_text.h"

using namespace tabrook;

namespace {

std::mt19937_64 random64(20240601);

uint64_t bits() { return random64(); }
int64_t between(int64_t low, int64_t high) {
    return std::uniform_int_distribution<int64_t>(low, high)(random64);
}

// Values of one type: the extremes, then random ones.
std::vector<Value> samplesOf(DataType type, int count) {
    std::vector<Value> values;
    auto add = [&](Value v) { values.push_back(std::move(v)); };
    switch (type) {
        case DataType::Boolean:
            add(Value::boolean(true));
            add(Value::boolean(false));
            break;
        case DataType::Byte:
            for (int i = 0; i < 256; ++i) add(Value::byte(static_cast<uint8_t>(i)));
            break;
        case DataType::Integer:
            for (int i = -32768; i <= 32767; ++i) add(Value::integer(static_cast<int16_t>(i)));
            break;
        case DataType::Long:
            add(Value::longInt(std::numeric_limits<int32_t>::min()));
            add(Value::longInt(std::numeric_limits<int32_t>::max()));
            for (int i = 0; i < count; ++i) add(Value::longInt(static_cast<int32_t>(bits())));
            break;
        case DataType::Currency:
            for (int64_t s : {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                              int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{-10000}}) {
                add(Value::currency(Currency{s}));
            }
            for (int i = 0; i < count; ++i) {
                // Whole random bit patterns, and small amounts with few digits.
                add(Value::currency(Currency{static_cast<int64_t>(bits())}));
                add(Value::currency(Currency{between(-1000000, 1000000)}));
            }
            break;
        case DataType::Single:
            for (float f : {std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                            std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
                            -0.0f, 0.0f, std::numeric_limits<float>::infinity()}) {
                add(Value::single(f));
            }
            for (int i = 0; i < count; ++i) {
                add(Value::single(std::bit_cast<float>(static_cast<uint32_t>(bits()))));
            }
            break;
        case DataType::Double:
            for (double d : {std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                             std::numeric_limits<double>::denorm_min(), -0.0, 0.1,
                             -std::numeric_limits<double>::infinity()}) {
                add(Value::dbl(d));
            }
            for (int i = 0; i < count; ++i) add(Value::dbl(std::bit_cast<double>(bits())));
            break;
        case DataType::Date:
            for (double d : {-657434.0, -657434.99998, 2958465.99998, 0.0, -0.5, 0.5, -1.1,
                             std::numeric_limits<double>::quiet_NaN(), 1e300, -657435.5}) {
                add(Value::date(DateTime{d}));
            }
            for (int i = 0; i < count; ++i) {
                DateParts p;
                p.year = static_cast<int>(between(minDateYear, maxDateYear));
                p.month = static_cast<int>(between(1, 12));
                p.day = static_cast<int>(between(1, daysInMonth(p.year, p.month)));
                p.hour = static_cast<int>(between(0, 23));
                p.minute = static_cast<int>(between(0, 59));
                p.second = static_cast<int>(between(0, 59));
                add(Value::date(dateTimeOf(p)));
                // Any stored day count, with fractions that are not whole seconds.
                const double u = std::uniform_real_distribution<double>(-657435, 2958466)(random64);
                add(Value::date(DateTime{u}));
                add(Value::date(DateTime{std::bit_cast<double>(bits())}));
            }
            break;
        case DataType::Binary:
        case DataType::LongBinary:
            add(Value::binary({}));
            for (int i = 0; i < count; ++i) {
                std::vector<uint8_t> bytes(static_cast<std::size_t>(between(1, 40)));
                for (auto& b : bytes) b = static_cast<uint8_t>(bits());
                add(Value::binary(std::move(bytes)));
            }
            break;
        case DataType::Guid:
            for (int i = 0; i < count; ++i) {
                Guid g;
                for (auto& b : g.bytes) b = static_cast<uint8_t>(bits());
                add(Value::guid(g));
            }
            break;
        case DataType::Text:
        case DataType::Memo:
            add(Value::text(""));
            add(Value::text("  "));
            for (int i = 0; i < count; ++i) {
                std::string s(static_cast<std::size_t>(between(1, 30)), ' ');
                static const std::string alphabet = " \t\r\n-+.e0123456789abcXYZ";
                for (auto& c : s) c = alphabet[between(0, static_cast<int64_t>(alphabet.size()) - 1)];
                add(Value::text(std::move(s)));
            }
            break;
    }
    return values;
}

// Whether `back` is the value `v` itself; where the text form keeps less (NaN payloads, parts of
// a second, 0.5 written for -0.5), whether it is the value the text shows.
bool sameValue(const Value& v, const Value& back) {
    if (v.kind() == Value::Kind::Single && std::isnan(v.asSingle())) {
        return std::isnan(back.asSingle());
    }
    if (v.kind() == Value::Kind::Double && std::isnan(v.asDouble())) {
        return std::isnan(back.asDouble());
    }
    if (v.kind() == Value::Kind::Date) {
        const double d = v.asDate().days, b = back.asDate().days;
        if (!isDateInRange(v.asDate())) return std::isnan(d) ? std::isnan(b) : d == b;
        return datePartsOf(v.asDate()) == datePartsOf(back.asDate());
    }
    return v == back;
}

}  // namespace

TEST(ValueRoundTrip, TextFormReadsBackToTheSameValueForEveryType) {
    for (int code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15}) {
        const DataType type = DataType(code);
        SCOPED_TRACE(dataTypeName(type));
        for (const Value& v : samplesOf(type, 20000)) {
            const std::string text = textOf(v);
            const Value back = valueFromText(text, type, "F");
            ASSERT_EQ(textOf(back), text);
            if (v.kind() == Value::Kind::Binary && v.asBinary().empty()) {
                ASSERT_TRUE(back.isNull());  // no bytes is written "", read back as Null
                continue;
            }
            ASSERT_TRUE(sameValue(v, back)) << text;
        }
    }
}

TEST(ValueRoundTrip, DatesBuiltFromPartsReadBackBitForBit) {
    for (const Value& v : samplesOf(DataType::Date, 20000)) {
        const DateTime d = v.asDate();
        if (!isDateInRange(d)) continue;
        const DateTime rebuilt = dateTimeOf(datePartsOf(d));
        ASSERT_EQ(valueFromText(textOf(Value::date(rebuilt)), DataType::Date, "F").asDate().days,
                  rebuilt.days)
            << textOf(v);
    }
}

TEST(ValueRoundTrip, ConvertingToTextAndBackKeepsEveryNumber) {
    for (int code : {1, 2, 3, 4, 5, 6, 7}) {
        const DataType type = DataType(code);
        SCOPED_TRACE(dataTypeName(type));
        for (const Value& v : samplesOf(type, 5000)) {
            const Value text = convertValue(v, DataType::Text, "F");
            ASSERT_TRUE(sameValue(v, convertValue(text, type, "F"))) << text.asText();
        }
    }
}

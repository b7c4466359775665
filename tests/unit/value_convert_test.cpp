// convertValue: any Value into a field's type by the rounding rule, text forms and day counts.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "engine/value/engine_error.h"
#include "engine/value/text_form.h"
#include "engine/value/value_from_text.h"

using namespace tabrook;

namespace {

// Takes the amount in ten-thousandths, so 25000 stands for 2.5.
Value currency(int64_t scaled) { return Value::currency(Currency{scaled}); }
Value date(double days) { return Value::date(DateTime{days}); }

// The text form shows the first three groups with their bytes reversed, so 6A 27 39 8E reads as
// 8E39276A, and the last eight bytes in the order they are stored.
const Guid sampleGuid = {{0x6A, 0x27, 0x39, 0x8E, 0xA8, 0xBC, 0xC4, 0x4A, 0x89, 0x1E, 0x49, 0x91,
                          0x1D, 0x84, 0x38, 0xDD}};

// A default Value as the expected result means null. It is what null itself gives, and what empty
// text gives for a number.
struct ConvertCase {
    Value from;
    DataType type;
    Value expected;
};

const ConvertCase convertCases[] = {
    {Value{}, DataType::Integer, Value{}},
    {Value{}, DataType::Text, Value{}},
    {Value::integer(5), DataType::Text, Value::text("5")},
    {Value::boolean(true), DataType::Memo, Value::text("-1")},
    {Value::binary({0x00, 0xFF}), DataType::Text, Value::text("00FF")},
    {Value::guid(sampleGuid), DataType::Text, Value::text("{8E39276A-BCA8-4AC4-891E-49911D8438DD}")},
    {date(36526.5), DataType::Text, Value::text("2000-01-01 12:00:00")},
    {currency(-123456), DataType::Memo, Value::text("-12.3456")},

    {Value::boolean(true), DataType::Integer, Value::integer(-1)},
    {Value::boolean(false), DataType::Byte, Value::byte(0)},
    {Value::boolean(true), DataType::Currency, currency(-10000)},
    {Value::boolean(true), DataType::Double, Value::dbl(-1)},
    {Value::integer(0), DataType::Boolean, Value::boolean(false)},
    {Value::dbl(0.1), DataType::Boolean, Value::boolean(true)},
    {currency(0), DataType::Boolean, Value::boolean(false)},
    {currency(1), DataType::Boolean, Value::boolean(true)},

    {Value::dbl(2.5), DataType::Integer, Value::integer(2)},
    {Value::dbl(3.5), DataType::Integer, Value::integer(4)},
    {Value::single(-2.5f), DataType::Long, Value::longInt(-2)},
    {Value::longInt(255), DataType::Byte, Value::byte(255)},
    {Value::integer(-32768), DataType::Long, Value::longInt(-32768)},
    {currency(25000), DataType::Integer, Value::integer(2)},
    {currency(35000), DataType::Integer, Value::integer(4)},
    {currency(-25000), DataType::Integer, Value::integer(-2)},
    {currency(25001), DataType::Byte, Value::byte(3)},

    {Value::longInt(2147483647), DataType::Currency, currency(21474836470000)},
    {Value::dbl(0.00005), DataType::Currency, currency(0)},
    {Value::dbl(1.23455), DataType::Currency, currency(12346)},
    {Value::single(0.1f), DataType::Currency, currency(1000)},
    {currency(std::numeric_limits<int64_t>::max()), DataType::Double, Value::dbl(922337203685477.625)},
    {currency(1), DataType::Single, Value::single(0.0001f)},
    {currency(-123456), DataType::Double, Value::dbl(-12.3456)},

    {Value::dbl(FLT_MAX), DataType::Single, Value::single(FLT_MAX)},
    {Value::dbl(static_cast<double>(FLT_MAX) + 0x1p102), DataType::Single, Value::single(FLT_MAX)},
    {Value::dbl(-std::numeric_limits<double>::infinity()), DataType::Single,
     Value::single(-std::numeric_limits<float>::infinity())},
    {Value::dbl(0.1), DataType::Single, Value::single(0.1f)},
    {Value::single(0.1f), DataType::Double, Value::dbl(static_cast<double>(0.1f))},

    {date(36526.5), DataType::Double, Value::dbl(36526.5)},
    {Value::dbl(-1.1), DataType::Date, date(-1.1)},
    {Value::integer(2), DataType::Date, date(2)},
    {currency(5000), DataType::Date, date(0.5)},
    {date(36526.5), DataType::Long, Value::longInt(36526)},
    {date(-1.5), DataType::Integer, Value::integer(-2)},

    {Value::text("12"), DataType::Integer, Value::integer(12)},
    {Value::text(" 2.5 "), DataType::Byte, Value::byte(2)},
    {Value::text(""), DataType::Long, Value{}},
    {Value::text("00ff"), DataType::LongBinary, Value::binary({0x00, 0xFF})},
    {Value::text("8e39276a-bca8-4ac4-891e-49911d8438dd"), DataType::Guid, Value::guid(sampleGuid)},
    {Value::text("2000-01-01"), DataType::Date, date(36526)},
    {Value::text("abc"), DataType::Memo, Value::text("abc")},
    {Value::binary({1, 2}), DataType::LongBinary, Value::binary({1, 2})},
    {Value::guid(sampleGuid), DataType::Guid, Value::guid(sampleGuid)},
};

// The flag tells a value that is too large or too small for the type from one that has no
// conversion to it at all. The error number is the same for both, only the message differs.
struct FailCase {
    Value from;
    DataType type;
    bool outOfRange;
};

const FailCase failCases[] = {
    {Value::boolean(true), DataType::Byte, true},
    {Value::dbl(255.5), DataType::Byte, true},
    {Value::dbl(1e10), DataType::Long, true},
    {Value::dbl(std::numeric_limits<double>::quiet_NaN()), DataType::Integer, true},
    {Value::longInt(32768), DataType::Integer, true},
    {currency(-5001), DataType::Byte, true},
    {currency(327675000), DataType::Integer, true},
    {Value::dbl(1e15), DataType::Currency, true},
    {Value::dbl(1e300), DataType::Single, true},
    {Value::dbl(static_cast<double>(FLT_MAX) + 0x1p103), DataType::Single, true},
    {date(1e10), DataType::Long, true},
    {Value::text("12abc"), DataType::Integer, false},
    {Value::text("70000"), DataType::Integer, true},
    {Value::binary({1}), DataType::Integer, false},
    {Value::binary({1}), DataType::Date, false},
    {Value::binary({1}), DataType::Guid, false},
    {Value::guid(sampleGuid), DataType::Double, false},
    {Value::guid(sampleGuid), DataType::Binary, false},
    {Value::integer(1), DataType::Binary, false},
    {date(0), DataType::Guid, false},
};

}  // namespace

TEST(ValueConvert, ConvertsBetweenTypes) {
    for (const auto& c : convertCases) {
        // Names the pair being converted, since the table rows have no names of their own.
        SCOPED_TRACE(textOf(c.from) + " to " + dataTypeName(c.type));
        const Value got = convertValue(c.from, c.type, "F");
        EXPECT_EQ(got, c.expected) << textOf(got);
    }
}

TEST(ValueConvert, ImpossibleOrOutOfRangeIsError3421) {
    for (const auto& c : failCases) {
        SCOPED_TRACE(textOf(c.from) + " to " + dataTypeName(c.type));
        try {
            // The field name is passed only for the message, where it must appear in quotes.
            const Value got = convertValue(c.from, c.type, "Amount");
            ADD_FAILURE() << "gave " << textOf(got);
        } catch (const EngineError& e) {
            EXPECT_EQ(e.number, err::ConversionFailed);
            EXPECT_NE(e.text.find("\"Amount\""), std::string::npos) << e.text;
            EXPECT_NE(e.text.find(dataTypeName(c.type)), std::string::npos) << e.text;
            // Compares both ways: the words must be there for a range error and must be missing
            // for an impossible conversion.
            EXPECT_EQ(e.text.find("out of range") != std::string::npos, c.outOfRange) << e.text;
        }
    }
}

TEST(ValueConvert, NotANumberStaysNotANumber) {
    // Kept out of the tables because NaN is not equal to itself, so the results need isnan.
    // Floating types and dates carry it along, while whole number types refuse it, as the Integer
    // row of the failing cases shows.
    const Value nan = Value::dbl(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(convertValue(nan, DataType::Single, "F").asSingle()));
    EXPECT_TRUE(std::isnan(convertValue(nan, DataType::Date, "F").asDate().days));
    EXPECT_EQ(convertValue(nan, DataType::Text, "F"), Value::text("nan"));
}

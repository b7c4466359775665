// valueFromText: reading typed text into each field type, and its conversion errors (3421).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/value/engine_error.h"
#include "engine/value/text_form.h"
#include "engine/value/value_from_text.h"

using namespace tabrook;

namespace {

struct ReadCase {
    const char* text;
    DataType type;
    Value expected;
};

Value currency(int64_t scaled) { return Value::currency(Currency{scaled}); }
Value date(double days) { return Value::date(DateTime{days}); }

const Guid sampleGuid = {{0x6A, 0x27, 0x39, 0x8E, 0xA8, 0xBC, 0xC4, 0x4A, 0x89, 0x1E, 0x49, 0x91,
                          0x1D, 0x84, 0x38, 0xDD}};

const ReadCase readCases[] = {
    {"-1", DataType::Boolean, Value::boolean(true)},
    {"0", DataType::Boolean, Value::boolean(false)},
    {"1", DataType::Boolean, Value::boolean(true)},
    {"TRUE", DataType::Boolean, Value::boolean(true)},
    {"False", DataType::Boolean, Value::boolean(false)},
    {" yes ", DataType::Boolean, Value::boolean(true)},
    {"NO", DataType::Boolean, Value::boolean(false)},
    {"On", DataType::Boolean, Value::boolean(true)},
    {"off", DataType::Boolean, Value::boolean(false)},
    {"2.5", DataType::Boolean, Value::boolean(true)},
    {"-0.0", DataType::Boolean, Value::boolean(false)},
    {"1e-9", DataType::Boolean, Value::boolean(true)},

    {"255", DataType::Byte, Value::byte(255)},
    {"254.5", DataType::Byte, Value::byte(254)},
    {"-0.4", DataType::Byte, Value::byte(0)},
    {"1e2", DataType::Byte, Value::byte(100)},
    {"+3", DataType::Byte, Value::byte(3)},

    {"1.5", DataType::Integer, Value::integer(2)},
    {"2.5", DataType::Integer, Value::integer(2)},
    {"-2.5", DataType::Integer, Value::integer(-2)},
    {"2.50000000000000000001", DataType::Integer, Value::integer(3)},
    {"32767", DataType::Integer, Value::integer(32767)},
    {"-32768.5", DataType::Integer, Value::integer(-32768)},
    {"1.2e4", DataType::Integer, Value::integer(12000)},
    {"\t 42\r\n", DataType::Integer, Value::integer(42)},
    {"0.0000000001e10", DataType::Integer, Value::integer(1)},

    {"2147483647", DataType::Long, Value::longInt(2147483647)},
    {"-2147483648", DataType::Long, Value::longInt(std::numeric_limits<int32_t>::min())},
    {"1e9", DataType::Long, Value::longInt(1000000000)},

    {"0.12345", DataType::Currency, currency(1234)},
    {"0.12355", DataType::Currency, currency(1236)},
    {"0.123450000001", DataType::Currency, currency(1235)},
    {"3.5", DataType::Currency, currency(35000)},
    {"1e-4", DataType::Currency, currency(1)},
    {"0.00005", DataType::Currency, currency(0)},
    {"-12.3456", DataType::Currency, currency(-123456)},
    {"922337203685477.5807", DataType::Currency, currency(std::numeric_limits<int64_t>::max())},
    {"-922337203685477.5808", DataType::Currency, currency(std::numeric_limits<int64_t>::min())},
    {"-922337203685477.58085", DataType::Currency, currency(std::numeric_limits<int64_t>::min())},

    {"444.555", DataType::Single, Value::single(444.555f)},
    {"3.4028235e+38", DataType::Single, Value::single(std::numeric_limits<float>::max())},
    {"16777217", DataType::Single, Value::single(16777216.0f)},
    {"1e-50", DataType::Single, Value::single(0.0f)},
    {"-inf", DataType::Single, Value::single(-std::numeric_limits<float>::infinity())},

    {"0.30000000000000004", DataType::Double, Value::dbl(0.1 + 0.2)},
    {"1e+300", DataType::Double, Value::dbl(1e300)},
    {"Infinity", DataType::Double, Value::dbl(std::numeric_limits<double>::infinity())},
    {"5e-324", DataType::Double, Value::dbl(std::numeric_limits<double>::denorm_min())},

    {"2000-01-01", DataType::Date, date(36526)},
    {"2000-1-2", DataType::Date, date(36527)},
    {"2000-01-01 12:00:00", DataType::Date, date(36526.5)},
    {"2000-01-01   06:00", DataType::Date, date(36526.25)},
    {"2000-01-01T18:00:00", DataType::Date, date(36526.75)},
    {"1899-12-29 02:24:00", DataType::Date, date(-1.1)},
    {"1899-12-28 06:00", DataType::Date, date(-2.25)},
    {"0100-01-01", DataType::Date, date(-657434)},
    {"12:00:00", DataType::Date, date(0.5)},
    {"6:00", DataType::Date, date(0.25)},
    {"36526.5", DataType::Date, date(36526.5)},
    {"-1.1", DataType::Date, date(-1.1)},
    {"1e+300", DataType::Date, date(1e300)},

    {"00FF1a", DataType::Binary, Value::binary({0x00, 0xFF, 0x1A})},
    {"0x00ff", DataType::LongBinary, Value::binary({0x00, 0xFF})},
    {" 00 FF\n1A ", DataType::Binary, Value::binary({0x00, 0xFF, 0x1A})},
    {"0X", DataType::Binary, Value::binary({})},

    {"{8E39276A-BCA8-4AC4-891E-49911D8438DD}", DataType::Guid, Value::guid(sampleGuid)},
    {" 8e39276a-bca8-4ac4-891e-49911d8438dd ", DataType::Guid, Value::guid(sampleGuid)},

    {"", DataType::Text, Value::text("")},
    {"  ", DataType::Text, Value::text("  ")},
    {" a\tb ", DataType::Memo, Value::text(" a\tb ")},
    {"12abc", DataType::Text, Value::text("12abc")},
};

struct FailCase {
    const char* text;
    DataType type;
    bool outOfRange;
};

const FailCase failCases[] = {
    {"maybe", DataType::Boolean, false},      {"1x", DataType::Boolean, false},
    {"256", DataType::Byte, true},            {"-1", DataType::Byte, true},
    {"0x10", DataType::Byte, false},          {"12abc", DataType::Integer, false},
    {"1 2", DataType::Integer, false},        {".", DataType::Integer, false},
    {"--1", DataType::Integer, false},        {"1e", DataType::Integer, false},
    {"32767.5", DataType::Integer, true},     {"70000", DataType::Integer, true},
    {"1e99999999999", DataType::Integer, true}, {"2147483647.5", DataType::Long, true},
    {"1e10", DataType::Long, true},           {"18446744073709551617", DataType::Long, true},
    {"1844674407370955.1617", DataType::Currency, true}, {"99999999999999999999", DataType::Currency, true},           {"922337203685477.5808", DataType::Currency, true},
    {"922337203685477.58075", DataType::Currency, true}, {"1,5", DataType::Currency, false},
    {"$5", DataType::Currency, false},        {"1e39", DataType::Single, true},
    {"abc", DataType::Single, false},         {"1e309", DataType::Double, true},
    {"1.5e", DataType::Double, false},        {"0x1p3", DataType::Double, false},
    {"2023-02-30", DataType::Date, false},    {"2000-01-01 24:00", DataType::Date, false},
    {"01/02/2000", DataType::Date, false},    {"2000-01-01 12", DataType::Date, false},
    {"2000-01-01x", DataType::Date, false},   {"12:5", DataType::Date, false},
    {"99-01-01", DataType::Date, false},      {"0099-12-31", DataType::Date, false},
    {"0F0", DataType::Binary, false},         {"GG", DataType::LongBinary, false},
    {"0x0x00", DataType::Binary, false},      {"{8E39276A-BCA8-4AC4-891E-49911D8438DD", DataType::Guid, false},
    {"8E39276ABCA84AC4891E49911D8438DD", DataType::Guid, false},
    {"8E39276A-BCA8-4AC4-891E-49911D8438DG", DataType::Guid, false},
};

}  // namespace

TEST(ValueFromText, ReadsEachTypesForms) {
    for (const auto& c : readCases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" as " + dataTypeName(c.type));
        const Value got = valueFromText(c.text, c.type, "F");
        EXPECT_EQ(got, c.expected) << textOf(got);
    }
}

TEST(ValueFromText, NotANumberAndNegativeZeroAreKept) {
    EXPECT_TRUE(std::isnan(valueFromText("nan", DataType::Double, "F").asDouble()));
    EXPECT_TRUE(std::isnan(valueFromText("-NaN", DataType::Single, "F").asSingle()));
    EXPECT_TRUE(std::isnan(valueFromText("nan", DataType::Date, "F").asDate().days));
    EXPECT_TRUE(std::signbit(valueFromText("-0", DataType::Double, "F").asDouble()));
    EXPECT_TRUE(std::signbit(valueFromText("-0", DataType::Single, "F").asSingle()));
}

TEST(ValueFromText, BlankTextIsNullExceptForText) {
    for (int code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 15}) {
        for (const char* blank : {"", "  ", "\t\r\n"}) {
            EXPECT_TRUE(valueFromText(blank, DataType(code), "F").isNull()) << code;
        }
    }
    EXPECT_EQ(valueFromText("", DataType::Memo, "F"), Value::text(""));
}

TEST(ValueFromText, UnreadableTextIsError3421) {
    for (const auto& c : failCases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" as " + dataTypeName(c.type));
        try {
            const Value got = valueFromText(c.text, c.type, "Qty");
            ADD_FAILURE() << "read as " << textOf(got);
        } catch (const EngineError& e) {
            EXPECT_EQ(e.number, err::ConversionFailed);
            EXPECT_NE(e.text.find(std::string("\"") + c.text + "\""), std::string::npos) << e.text;
            EXPECT_NE(e.text.find("\"Qty\""), std::string::npos) << e.text;
            EXPECT_EQ(e.text.find("out of range") != std::string::npos, c.outOfRange) << e.text;
        }
    }
}

TEST(ValueFromText, ErrorTextNamesTheTextTheTypeAndTheField) {
    const struct {
        std::string text;
        DataType type;
        std::string message;
    } cases[] = {
        {"12abc", DataType::Integer, "cannot convert \"12abc\" to Integer for field \"Qty\""},
        {"70000", DataType::Integer,
         "cannot convert \"70000\" to Integer for field \"Qty\": out of range"},
        {std::string(100, '9') + "x", DataType::Long,
         "cannot convert \"" + std::string(60, '9') + "...\" to Long for field \"Qty\""},
    };
    for (const auto& c : cases) {
        try {
            valueFromText(c.text, c.type, "Qty");
            ADD_FAILURE() << c.text;
        } catch (const EngineError& e) {
            EXPECT_EQ(e.text, c.message);
        }
    }
}

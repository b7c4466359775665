// Value: one field value as it crosses the engine's API: Null or one of the Jet 3 types.
// Memo values are Text and Long Binary values are Binary; the field's type says which it is.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tabrook {

// The engine's field type codes.
enum class DataType : int {
    Boolean = 1,
    Byte = 2,
    Integer = 3,
    Long = 4,
    Currency = 5,
    Single = 6,
    Double = 7,
    Date = 8,
    Binary = 9,
    Text = 10,
    LongBinary = 11,
    Memo = 12,
    Guid = 15,
};

bool isKnownDataType(int code);

// The type's name as errors and listings show it ("Integer", "Long Binary", "GUID").
const char* dataTypeName(DataType type);

// A field's size as the definition holds it: the declared size of a Text or Binary field, the
// fixed width of the fixed types (1 for a Boolean, though its bit lives in the null mask), 0 for
// Memo and Long Binary.
constexpr int32_t fieldSizeOf(DataType type, int32_t declaredSize) {
    switch (type) {
        case DataType::Boolean:
        case DataType::Byte: return 1;
        case DataType::Integer: return 2;
        case DataType::Long:
        case DataType::Single: return 4;
        case DataType::Currency:
        case DataType::Double:
        case DataType::Date: return 8;
        case DataType::Guid: return 16;
        case DataType::Memo:
        case DataType::LongBinary: return 0;
        case DataType::Text:
        case DataType::Binary: return declaredSize;
    }
    return declaredSize;
}

// A Replication ID: 16 bytes in stored order (Data1 u32 LE, Data2 u16 LE, Data3 u16 LE, 8 bytes).
struct Guid {
    std::array<uint8_t, 16> bytes{};
    bool operator==(const Guid&) const = default;
};

// Currency: a signed 64-bit count of ten-thousandths.
struct Currency {
    int64_t scaled = 0;
    bool operator==(const Currency&) const = default;
};

// Date/Time: days since 1899-12-30 with the time of day as the fraction (see date_time.h).
struct DateTime {
    double days = 0;
    bool operator==(const DateTime&) const = default;
};

class Value {
public:
    enum class Kind { Null, Boolean, Byte, Integer, Long, Currency, Single, Double, Date, Text, Binary, Guid };

    Value() = default;
    static Value boolean(bool v) { return Value(std::in_place_index<1>, v); }
    static Value byte(uint8_t v) { return Value(std::in_place_index<2>, v); }
    static Value integer(int16_t v) { return Value(std::in_place_index<3>, v); }
    static Value longInt(int32_t v) { return Value(std::in_place_index<4>, v); }
    static Value currency(Currency v) { return Value(std::in_place_index<5>, v); }
    static Value single(float v) { return Value(std::in_place_index<6>, v); }
    static Value dbl(double v) { return Value(std::in_place_index<7>, v); }
    static Value date(DateTime v) { return Value(std::in_place_index<8>, v); }
    // Text in UTF-8.
    static Value text(std::string utf8) { return Value(std::in_place_index<9>, std::move(utf8)); }
    static Value binary(std::vector<uint8_t> v) { return Value(std::in_place_index<10>, std::move(v)); }
    static Value guid(Guid v) { return Value(std::in_place_index<11>, v); }

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool isNull() const { return data_.index() == 0; }

    // Accessors for the stored kind; asking for another kind throws EngineError 13.
    bool asBoolean() const { return get<1>(); }
    uint8_t asByte() const { return get<2>(); }
    int16_t asInteger() const { return get<3>(); }
    int32_t asLong() const { return get<4>(); }
    Currency asCurrency() const { return get<5>(); }
    float asSingle() const { return get<6>(); }
    double asDouble() const { return get<7>(); }
    DateTime asDate() const { return get<8>(); }
    const std::string& asText() const { return get<9>(); }
    const std::vector<uint8_t>& asBinary() const { return get<10>(); }
    Guid asGuid() const { return get<11>(); }

    bool operator==(const Value&) const = default;

private:
    using Storage = std::variant<std::monostate, bool, uint8_t, int16_t, int32_t, Currency, float,
                                 double, DateTime, std::string, std::vector<uint8_t>, Guid>;
    template <std::size_t I, typename T>
    Value(std::in_place_index_t<I> kind, T&& v) : data_(kind, std::forward<T>(v)) {}

    template <std::size_t I>
    const std::variant_alternative_t<I, Storage>& get() const {
        if (data_.index() != I) throwWrongKind(static_cast<Kind>(I));
        return std::get<I>(data_);
    }
    [[noreturn]] void throwWrongKind(Kind wanted) const;

    Storage data_;
};

// The Value kind that holds values of a field type (Memo -> Text, LongBinary -> Binary).
constexpr Value::Kind kindOfType(DataType type) {
    switch (type) {
        case DataType::Boolean: return Value::Kind::Boolean;
        case DataType::Byte: return Value::Kind::Byte;
        case DataType::Integer: return Value::Kind::Integer;
        case DataType::Long: return Value::Kind::Long;
        case DataType::Currency: return Value::Kind::Currency;
        case DataType::Single: return Value::Kind::Single;
        case DataType::Double: return Value::Kind::Double;
        case DataType::Date: return Value::Kind::Date;
        case DataType::Binary:
        case DataType::LongBinary: return Value::Kind::Binary;
        case DataType::Text:
        case DataType::Memo: return Value::Kind::Text;
        case DataType::Guid: return Value::Kind::Guid;
    }
    return Value::Kind::Null;
}

}  // namespace tabrook

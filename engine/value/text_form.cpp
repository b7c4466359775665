// The lossless text form of each kind of Value.
#include "engine/value/text_form.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/value/date_time.h"

namespace tabrook {

namespace {

const char hexDigits[] = "0123456789ABCDEF";

void appendHex(std::string& out, uint8_t byte) {
    out.push_back(hexDigits[byte >> 4]);
    out.push_back(hexDigits[byte & 0x0F]);
}

template <typename T>
std::string shortestText(T value) {
    if (std::isnan(value)) return "nan";  // whatever the sign and payload
    // The shortest round-trip form of a float or double fits easily, so the error code of to_chars
    // is not examined.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

}  // namespace

std::string textOfDouble(double value) { return shortestText(value); }
// Must stay on float: 0.1f gives "0.1", but widened to double first it would print the extra
// digits of its binary value.
std::string textOfSingle(float value) { return shortestText(value); }

// Works on the integer count alone, so no digit is lost: -12500 has magnitude 12500, giving "-",
// then 1, then the fraction 2500 trimmed to 25, so "-1.25".
std::string textOfCurrency(Currency value) {
    const bool negative = value.scaled < 0;
    // The magnitude in unsigned arithmetic, so that the most negative amount has one too.
    const uint64_t magnitude = negative ? uint64_t{0} - static_cast<uint64_t>(value.scaled)
                                        : static_cast<uint64_t>(value.scaled);
    std::string text = negative ? "-" : "";
    text += std::to_string(magnitude / 10000);
    uint64_t fraction = magnitude % 10000;
    if (fraction != 0) {
        // Adding 10000 keeps the leading zeros: a fraction of 50 becomes "10050", then "0050", and
        // the trim leaves "005".
        std::string digits = std::to_string(10000 + fraction).substr(1);
        // The fraction is not zero here, so a non-zero digit is always found.
        digits.erase(digits.find_last_not_of('0') + 1);
        text += "." + digits;
    }
    return text;
}

std::string textOfDate(DateTime value) {
    // Has to come first, because datePartsOf throws for NaN, infinities and huge day counts. It
    // also holds the year to four digits at most.
    if (!isDateInRange(value)) return textOfDouble(value.days);
    const DateParts p = datePartsOf(value);
    char text[40];
    // The parts are already rounded to seconds, so a time under half a second after midnight is
    // written as a date alone.
    if (p.hour == 0 && p.minute == 0 && p.second == 0) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.year, p.month, p.day);
    } else {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day,
                      p.hour, p.minute, p.second);
    }
    return text;
}

std::string textOfBinary(const std::vector<uint8_t>& bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) appendHex(text, b);
    return text;
}

std::string textOfGuid(const Guid& guid) {
    // Data1, Data2 and Data3 are little-endian numbers; the last 8 bytes are shown as stored.
    static const int order[] = {3, 2, 1, 0, -1, 5, 4, -1, 7, 6, -1, 8, 9, -1, 10, 11, 12, 13, 14, 15};
    std::string text = "{";
    // Each entry is an index into the stored bytes, and -1 puts a hyphen. Stored bytes 33 22 11 00
    // at the start therefore come out as 00112233.
    for (int i : order) {
        if (i < 0) {
            text.push_back('-');
        } else {
            appendHex(text, guid.bytes[i]);
        }
    }
    text.push_back('}');
    return text;
}

// The field type plays no part: Memo and Long Binary values print like Text and Binary, as they
// share those kinds.
std::string textOf(const Value& value) {
    switch (value.kind()) {
        // An empty Text gives the same result, so a caller that must tell them apart has to ask
        // isNull.
        case Value::Kind::Null: return "";
        case Value::Kind::Boolean: return value.asBoolean() ? "-1" : "0";
        case Value::Kind::Byte: return std::to_string(value.asByte());
        case Value::Kind::Integer: return std::to_string(value.asInteger());
        case Value::Kind::Long: return std::to_string(value.asLong());
        case Value::Kind::Currency: return textOfCurrency(value.asCurrency());
        case Value::Kind::Single: return textOfSingle(value.asSingle());
        case Value::Kind::Double: return textOfDouble(value.asDouble());
        case Value::Kind::Date: return textOfDate(value.asDate());
        case Value::Kind::Text: return value.asText();
        case Value::Kind::Binary: return textOfBinary(value.asBinary());
        case Value::Kind::Guid: return textOfGuid(value.asGuid());
    }
    return "";
}

}  // namespace tabrook

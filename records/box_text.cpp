// The value boxes' display texts and the per-type conversion table of their writes.
#include "records/box_text.h"

#include "engine/dao/dao.h"
#include "engine/value/decimal_text.h"
#include "engine/value/text_form.h"
#include "engine/value/value_from_text.h"
#include "ui/format_text.h"

namespace tabrook {
namespace {

// Turns stored values into the text a value box shows, and a box's text back into the value to
// store, choosing by type code in both directions. BoxTextOf serves the first path; BoxValueFor
// serves the second and draws on the type tests, the date test and the two number formatters. The
// paths are not exact inverses: binary data is only summarised and a long Memo is cut. BoxValueFor
// therefore refuses binary types outright, while for a Memo the caller has to heed the cut flag.
// No state is kept between calls.
constexpr size_t kBinaryBytesShown = 16;

// Strips spaces, tabs and line ends from both ends. For a text of blanks alone the two positions
// meet and the result is empty, which the callers use as their test for an empty box.
std::string trimmed(const std::string& text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// The first `limit` characters of UTF-8 text (cut at a character boundary).
std::string firstCharacters(const std::string& text, size_t limit, bool& cut) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so only lead bytes are counted.
        // With limit 2, "aéb" is cut at index 3, the lead byte of "b", and "aé" comes back whole
        // in three bytes. A text of exactly `limit` characters never reaches the cut.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (characters == limit) {
            cut = true;
            return text.substr(0, i);
        }
        ++characters;
    }
    cut = false;
    return text;
}

}  // namespace

bool IsBinaryType(int typeCode) {
    return typeCode == static_cast<int>(DataType::Binary) ||
           typeCode == static_cast<int>(DataType::LongBinary) ||
           typeCode == static_cast<int>(DataType::Guid);
}

bool IsAutoIncrementLong(int typeCode, int32_t attributes) {
    return typeCode == static_cast<int>(DataType::Long) &&
           (attributes & fieldattr::AutoIncrement) != 0;
}

int BoxWidthOf(int typeCode) {
    switch (static_cast<DataType>(typeCode)) {
        case DataType::Boolean:
            return 850;
        case DataType::Byte:
            return 650;
        case DataType::Integer:
            return 900;
        case DataType::Long:
            return 1100;
        case DataType::Currency:
            return 1800;
        case DataType::Single:
            return 1800;
        case DataType::Double:
            return 2200;
        case DataType::Date:
            return 2000;
        // Text, Memo, the binary types and codes not listed share the widest box.
        default:
            return 3250;
    }
}

int BoxMaxLengthOf(int typeCode, int32_t fieldSize) {
    switch (static_cast<DataType>(typeCode)) {
        case DataType::Long:
            return 0;
        case DataType::Currency:
            return 21;  // -922337203685477.5808
        case DataType::Single:
            return 15;  // -1.17549435e-38
        case DataType::Double:
            return 24;  // -2.2250738585072014e-308
        case DataType::Date:
            return 19;  // YYYY-MM-DD HH:MM:SS
        case DataType::Text:
            return fieldSize;
        case DataType::Memo:
            return kMemoBoxLimit;
        // Boolean, Byte, Integer, the binary types and codes not listed end up here.
        default:
            return 9;
    }
}

std::string BoxTextOf(const Value& value, int typeCode, bool* cut) {
    // Cleared before the first return, so the caller's flag is set on each path; only a shortened
    // Memo turns it on.
    if (cut) *cut = false;
    if (value.isNull()) return {};
    if (value.kind() == Value::Kind::Binary) {
        const auto& bytes = value.asBinary();
        // Three bytes 01 AB FF show as "3 bytes: 01 AB FF" and empty data as "0 bytes". With 17
        // bytes, the first 16 are followed by " ...", while the count still gives the full size.
        std::string text = std::to_string(bytes.size()) + (bytes.size() == 1 ? " byte" : " bytes");
        if (!bytes.empty()) text += ":";
        static const char* const hex = "0123456789ABCDEF";
        for (size_t i = 0; i < bytes.size() && i < kBinaryBytesShown; ++i) {
            text += ' ';
            text += hex[bytes[i] >> 4];
            text += hex[bytes[i] & 15];
        }
        if (bytes.size() > kBinaryBytesShown) text += " ...";
        return text;
    }
    std::string text = textOf(value);
    if (typeCode == static_cast<int>(DataType::Memo)) {
        bool wasCut = false;
        text = firstCharacters(text, kMemoBoxLimit, wasCut);
        if (cut) *cut = wasCut;
    }
    return text;
}

std::string FormatWholeNumber(const std::string& text) {
    const std::string number = trimmed(text);
    // The blanks are dropped only when the rest is a number: " 12.5 " becomes "13", but a text
    // that does not parse is returned with its blanks.
    if (number.empty() || !parseDecimal(number)) return number.empty() ? "" : text;
    return ui::Format(number, "########0");
}

std::string FormatTwoDecimals(const std::string& text) {
    const std::string number = trimmed(text);
    if (number.empty() || !parseDecimal(number)) return number.empty() ? "" : text;
    // The pattern always writes two decimals, so "2.5" becomes "2.50".
    return ui::Format(number, "#####0.00");
}

bool IsDateText(const std::string& text) {
    if (trimmed(text).empty()) return false;
    try {
        // The engine's own conversion decides what a date is, so this test agrees with what it
        // accepts. Only EngineError means "not a date"; other exceptions pass on to the caller.
        return !valueFromText(text, DataType::Date, "").isNull();
    } catch (const EngineError&) {
        return false;
    }
}

std::optional<Value> BoxValueFor(int typeCode, int32_t attributes, const std::string& text,
                                 bool boxEnabled, const std::string& fieldName) {
    const auto type = static_cast<DataType>(typeCode);
    // Tested before the text is looked at, so an empty or odd text in such a box cannot raise an
    // error.
    if (IsBinaryType(typeCode) || IsAutoIncrementLong(typeCode, attributes)) return std::nullopt;
    switch (type) {
        case DataType::Text:
        case DataType::Memo:
            if (!boxEnabled) return std::nullopt;
            return Value::text(text);
        case DataType::Date:
            if (!IsDateText(text)) return std::nullopt;
            return Value::text(text);
        case DataType::Boolean:
            // Handed on as typed, even when empty; the conversion is left to the engine.
            return Value::text(text);
        default:
            break;
    }
    // Has to come before the empty test below, which would otherwise refuse an empty text for an
    // unknown type code.
    if (!isKnownDataType(typeCode)) return Value::text(text);
    // The numeric types: an empty box is refused, as the engine refuses an empty number.
    if (trimmed(text).empty()) throwConversionFailed(text, type, fieldName);
    if (type == DataType::Currency) return Value::text(FormatTwoDecimals(text));
    // "12.5" typed for an Integer is passed on as "13". A text that is no number goes through
    // unchanged, and the engine then reports it.
    if (type == DataType::Byte || type == DataType::Integer || type == DataType::Long)
        return Value::text(FormatWholeNumber(text));
    return Value::text(text);  // Single and Double: the engine reads the typed number
}

}  // namespace tabrook

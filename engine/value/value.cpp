// Value's out-of-line helpers: type codes and the wrong-kind error.
#include "engine/value/value.h"

#include "engine/value/engine_error.h"

namespace tabrook {

// Codes 13 and 14 have no enumerator. Test a raw number here before casting it to DataType, since
// kindOfType maps an unlisted code to Null.
bool isKnownDataType(int code) { return (code >= 1 && code <= 12) || code == 15; }

const char* dataTypeName(DataType type) {
    switch (type) {
        case DataType::Boolean: return "Boolean";
        case DataType::Byte: return "Byte";
        case DataType::Integer: return "Integer";
        case DataType::Long: return "Long";
        case DataType::Currency: return "Currency";
        case DataType::Single: return "Single";
        case DataType::Double: return "Double";
        case DataType::Date: return "Date";
        case DataType::Binary: return "Binary";
        case DataType::Text: return "Text";
        case DataType::LongBinary: return "Long Binary";
        case DataType::Memo: return "Memo";
        case DataType::Guid: return "GUID";
    }
    // Reached only by a number cast to DataType that matches no enumerator.
    return "unknown type";
}

void Value::throwWrongKind(Kind wanted) const {
    // Indexed by Kind, whose order is also that of the alternatives in Storage. A new kind must
    // take the same position in all three, or errors name the wrong kind and the accessors read
    // the wrong alternative.
    static const char* const names[] = {"Null",   "Boolean", "Byte", "Integer", "Long",   "Currency",
                                        "Single", "Double",  "Date", "Text",    "Binary", "GUID"};
    throw EngineError(err::TypeMismatch, std::string("type mismatch: the value is ") +
                                             names[data_.index()] + ", not " +
                                             names[static_cast<int>(wanted)]);
}

}  // namespace tabrook

// Fuzzer: any text read as a number and as a value of every field type. Each reading ends in a
// value or an EngineError; a value read back from its own text form gives the same text form
// again (the text form is lossless), and converting it to every other type ends the same way.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/value/decimal_text.h"
#include "engine/value/engine_error.h"
#include "engine/value/number_text.h"
#include "engine/value/text_form.h"
#include "engine/value/value_from_text.h"

using namespace tabrook;

namespace {

constexpr DataType kTypes[] = {
    DataType::Boolean,    DataType::Byte,   DataType::Integer, DataType::Long,   DataType::Currency,
    DataType::Single,     DataType::Double, DataType::Date,    DataType::Binary, DataType::Text,
    DataType::LongBinary, DataType::Memo,   DataType::Guid};

template <typename Body>
void allowEngineError(Body body) {
    try {
        body();
    } catch (const EngineError&) {
    }
}

[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

void checkType(const std::string& text, DataType type) {
    Value value;
    try {
        value = valueFromText(text, type, "F");
    } catch (const EngineError& e) {
        if (e.number != err::ConversionFailed && e.number != err::Overflow)
            finding("valueFromText gave error " + std::to_string(e.number) + ": " + e.text);
        return;
    }
    if (value.isNull()) return;
    if (value.kind() != kindOfType(type)) finding("valueFromText gave a value of another kind");
    const std::string form = textOf(value);
    Value again;
    try {
        again = valueFromText(form, type, "F");
    } catch (const EngineError& e) {
        finding("the text form \"" + form + "\" does not read back: " + e.text);
    }
    if (textOf(again) != form) finding("\"" + form + "\" reads back as \"" + textOf(again) + "\"");
    for (DataType other : kTypes)
        allowEngineError([&] { textOf(convertValue(value, other, "F")); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    allowEngineError([&] { NumberFromText(text); });
    Decimal decimal;
    scanDecimal(text, decimal);
    if (auto parsed = parseDecimal(text)) {
        for (int scale : {0, 4, -3, 30}) roundDecimal(*parsed, scale);
        decimalToDouble(*parsed);
        decimalToFloat(*parsed);
    }
    for (DataType type : kTypes) checkType(text, type);
    return 0;
}

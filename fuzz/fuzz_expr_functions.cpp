// Fuzzer: the expression library's text-driven parts given any bytes. The input is split at its
// first NUL into a subject and a pattern; Like, Format (with the subject as text, as a number and
// as a date), the date and number readers and the text functions each end in a value or an
// EngineError, and Like agrees with itself on a second call (its compiled-pattern cache).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/sql/expr/functions.h"
#include "engine/sql/expr/operators.h"
#include "engine/value/engine_error.h"

using namespace tabrook;
using namespace tabrook::sql;

namespace {

template <typename Body>
void allowEngineError(Body body) {
    try {
        body();
    } catch (const EngineError&) {
    }
}

Value callFunction(const char* name, std::vector<Value> args) {
    static const EvalContext context{DateTime{45000.25}};
    return findFunction(name)->call(args, context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string subject = input.substr(0, split);
    const std::string pattern = split == std::string::npos ? "" : input.substr(split + 1);
    const Value text = Value::text(subject), format = Value::text(pattern);

    allowEngineError([&] {
        const bool first = likeMatch(subject, pattern);
        likeMatch("warm the cache with another pattern", "*a*");
        if (likeMatch(subject, pattern) != first) std::abort();
    });
    allowEngineError([&] { callFunction("Format", {text, format}); });
    allowEngineError([&] {
        callFunction("Format", {Value::dbl(static_cast<double>(size) * 1234.5678 - 777), format});
    });
    allowEngineError([&] { callFunction("Format", {Value::date(DateTime{36525.75}), format}); });
    allowEngineError([&] {
        callFunction("Format", {Value::currency(Currency{-123456789}), format});
    });
    for (const char* name : {"CDate", "IsDate", "IsNumeric", "Val", "CDbl", "CCur", "CBool",
                             "DateValue", "Len", "UCase", "LCase", "Trim", "Asc", "Str"})
        allowEngineError([&] { callFunction(name, {text}); });
    allowEngineError([&] { callFunction("InStr", {text, format}); });
    allowEngineError([&] { callFunction("DateAdd", {format, Value::integer(3), text}); });
    allowEngineError([&] { callFunction("DatePart", {format, text}); });
    allowEngineError([&] { applyBinary(BinaryOp::Less, text, Value::date(DateTime{1000})); });
    allowEngineError([&] { applyBinary(BinaryOp::Add, text, Value::longInt(1)); });
    return 0;
}

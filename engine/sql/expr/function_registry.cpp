// findFunction: one case-insensitive table of every family's functions, built on first use.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/sql/expr/expr_values.h"
#include "engine/sql/expr/function_families.h"
#include "engine/value/date_time.h"
#include "engine/value/engine_error.h"
#include "engine/value/number_text.h"

namespace tabrook::sql {

namespace {

// Finds built-in functions by name and supplies the argument conversions that the function
// families share. The name table is keyed by lowered names, so findFunction must lower its
// argument in the same way before looking it up. The other helpers turn values into whole numbers
// or dates, raise errors that name the calling function, and convert dates to a linear count of
// seconds and back.
std::string lowered(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

const std::unordered_map<std::string, const FunctionInfo*>& functionTable() {
    static const auto table = [] {
        std::unordered_map<std::string, const FunctionInfo*> t;
        for (auto family :
             {textFunctions(), conversionFunctions(), mathFunctions(), dateFunctions(),
              dateIntervalFunctions(), inspectionFunctions(), formatFunctions()}) {
            // The table keeps pointers into the families' own arrays, so those must outlive it.
            // emplace ignores a name already present, so the first family listed wins on a
            // duplicate.
            for (const FunctionInfo& f : family) t.emplace(lowered(f.name), &f);
        }
        return t;
    }();
    return table;
}

}  // namespace

const FunctionInfo* findFunction(std::string_view name) {
    const auto& table = functionTable();
    const auto found = table.find(lowered(name));
    return found == table.end() ? nullptr : found->second;
}

void invalidArgument(const char* function, const std::string& detail) {
    fail(err::InvalidProcedureCall,
         std::string("invalid procedure call: ") + function + " " + detail);
}

int64_t wholeArgument(const Value& v, const char* function) {
    // Kept outside the try, so that a conversion error goes out unchanged and only a failed
    // rounding is reported as overflow.
    const double d = numberOf(v, function);
    try {
        return roundToLong(d);
    } catch (const EngineError&) {
        fail(err::Overflow, std::string("overflow in ") + function + ": the number is too large");
    }
}

DateTime dateArgument(const Value& v, const char* function) {
    if (v.kind() == Value::Kind::Date) return checkedDate(v.asDate().days, function);
    if (v.kind() == Value::Kind::Text) {
        if (auto date = dateFromText(v.asText())) return *date;
        fail(err::TypeMismatch, std::string("type mismatch in ") + function + ": \"" + v.asText() +
                                    "\" is not a date");
    }
    return checkedDate(numberOf(v, function), function);
}

// The stored fraction counts forward even on negative days: -1.25 is day -1 at 06:00, so it gives
// -86400 + 21600 = -64800. Rounding absorbs the binary error of the fraction.
int64_t linearSeconds(DateTime value) {
    const double day = std::trunc(value.days);
    const double fraction = std::fabs(value.days - day);
    return static_cast<int64_t>(day) * 86400 + std::llround(fraction * 86400.0);
}

DateTime dateOfLinearSeconds(int64_t seconds) {
    int64_t day = seconds / 86400, rest = seconds % 86400;
    // Division truncates toward zero, so a negative remainder borrows a day. -64800 gives day 0
    // and rest -64800, then day -1 and rest 21600, stored as -1 - 0.25 = -1.25.
    if (rest < 0) {
        rest += 86400;
        --day;
    }
    const double time = static_cast<double>(rest) / 86400.0;
    return DateTime{day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time};
}

}  // namespace tabrook::sql

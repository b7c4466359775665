// Every operator, function and aggregate, given values of every kind (extremes, Null, binary
// data, odd texts): each gives a value or raises EngineError, and never anything else.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/sql/expr/aggregates.h"
#include "engine/sql/expr/functions.h"
#include "engine/sql/expr/operators.h"
#include "engine/value/engine_error.h"

namespace tabrook::sql {
namespace {

// Supplies one pool of 35 awkward values and pushes it through the expression code, checking how a
// call ends, not what it returns. Operators and aggregates get every ordered pair from the pool;
// functions get random argument lists, since three arguments alone would make 35 * 35 * 35 = 42875
// combinations. Calls go through expectValueOrEngineError, except the sort comparison, which must
// not throw at all and whose sign is checked. A value added to the pool therefore reaches all
// three tests.
std::vector<Value> oddValues() {
    return {
        Value(),
        Value::boolean(true),
        Value::boolean(false),
        Value::byte(0),
        Value::byte(255),
        Value::integer(-32768),
        Value::integer(32767),
        Value::longInt(std::numeric_limits<int32_t>::min()),
        Value::longInt(std::numeric_limits<int32_t>::max()),
        Value::currency(Currency{std::numeric_limits<int64_t>::min()}),
        Value::currency(Currency{std::numeric_limits<int64_t>::max()}),
        Value::single(FLT_MAX),
        Value::single(-0.0f),
        Value::dbl(1e308),
        Value::dbl(-1e-308),
        Value::dbl(std::nan("")),
        Value::dbl(INFINITY),
        Value::dbl(2147483647.5),
        Value::date(DateTime{2958465.99999}),
        Value::date(DateTime{-657434}),
        Value::date(DateTime{1e12}),
        Value::date(DateTime{1e300}),
        Value::date(DateTime{std::nan("")}),
        Value::text(""),
        Value::text("  12.5e3 "),
        Value::text("1e400"),
        Value::text("&HFFFFFFFF"),
        Value::text("12/31/9999 23:59:59"),
        Value::text("[!"),
        Value::text("*?#[a-z]"),
        Value::text("\xC3\x28 invalid UTF-8 \xFF"),
        Value::text("yyyy-mm-dd hh:nn:ss ;;; \"x\" \\ 0.00E+00 #,##0 % @ > <"),
        Value::text(std::string(300, '9')),
        Value::binary({0, 1, 2}),
        Value::guid(Guid{}),
    };
}

// Swallows EngineError only. Any other exception passes through and ends the running test as a
// failure, so the remaining combinations of that test are not tried. The result of the call is
// dropped.
void expectValueOrEngineError(const std::function<void()>& call) {
    try {
        call();
    } catch (const EngineError&) {
    }
}

TEST(SqlExprAnyInput, OperatorsGiveAValueOrAnEngineError) {
    const auto values = oddValues();
    // Walks the enumerators by number from 0 up to Like, so an operator declared after Like is not
    // covered until this bound moves.
    for (int op = 0; op <= static_cast<int>(BinaryOp::Like); ++op) {
        for (const Value& a : values) {
            // Both orders of a pair come up, and each value also meets itself, so left and right
            // operands are each tried with the whole pool.
            for (const Value& b : values)
                expectValueOrEngineError([&] { applyBinary(static_cast<BinaryOp>(op), a, b); });
        }
    }
    for (const Value& a : values) {
        expectValueOrEngineError([&] { applyUnary(UnaryOp::Negate, a); });
        expectValueOrEngineError([&] { applyUnary(UnaryOp::Not, a); });
        expectValueOrEngineError([&] { isTrue(a); });
        for (const Value& b : values) {
            // Called outside the helper on purpose: sorting needs an order for any two values, NaN
            // and mixed kinds included. Only the signs are compared, so 5 one way and -1 the other
            // would pass. When a and b are the same value the check can hold only if the result is
            // 0.
            const int ab = compareForSort(a, b), ba = compareForSort(b, a);
            EXPECT_EQ((ab > 0) - (ab < 0), -((ba > 0) - (ba < 0)));  // antisymmetric, never throws
        }
    }
}

TEST(SqlExprAnyInput, FunctionsGiveAValueOrAnEngineError) {
    const auto values = oddValues();
    // A fixed moment (noon, from the .5) and a fixed seed keep the inputs the same from run to run
    // with the same standard library.
    const EvalContext context{DateTime{45000.5}};
    std::mt19937 rng(11);
    const char* const names[] = {
        "IIf",        "IsNull",   "IsNumeric", "IsDate",  "Left",     "Right",    "Mid",
        "Len",        "InStr",    "UCase",     "LCase",   "Trim",     "LTrim",    "RTrim",
        "Space",      "String",   "Chr",       "Asc",     "Str",      "Val",      "Format",
        "CStr",       "CInt",     "CLng",      "CSng",    "CDbl",     "CCur",     "CDate",
        "CBool",      "CByte",    "Int",       "Fix",     "Abs",      "Sgn",      "Sqr",
        "Date",       "Time",     "Now",       "Year",    "Month",    "Day",      "Hour",
        "Minute",     "Second",   "Weekday",   "DateAdd", "DateDiff", "DatePart", "DateSerial",
        "TimeSerial", "DateValue"};
    for (const char* name : names) {
        const FunctionInfo* f = findFunction(name);
        // An ASSERT, because f is dereferenced on the next line; a name missing from the function
        // table stops the test here.
        ASSERT_NE(f, nullptr) << name;
        // Only argument counts within the function's declared range are tried, both ends included.
        // With a count of 0 the list is empty and the 400 trials repeat the same call.
        for (int count = f->minArgs; count <= f->maxArgs; ++count) {
            for (int trial = 0; trial < 400; ++trial) {
                std::vector<Value> args;
                for (int i = 0; i < count; ++i)
                    args.push_back(
                        values[std::uniform_int_distribution<size_t>(0, values.size() - 1)(rng)]);
                SCOPED_TRACE(name);
                expectValueOrEngineError([&] { f->call(args, context); });
            }
        }
    }
}

TEST(SqlExprAnyInput, AggregatesGiveAValueOrAnEngineError) {
    const auto values = oddValues();
    for (AggregateKind kind :
         {AggregateKind::Count, AggregateKind::CountStar, AggregateKind::Sum, AggregateKind::Avg,
          AggregateKind::Min, AggregateKind::Max, AggregateKind::First, AggregateKind::Last,
          AggregateKind::StDev, AggregateKind::StDevP, AggregateKind::Var, AggregateKind::VarP}) {
        // Two values per group take the variance kinds past their single-value case, and each
        // value gets a turn both as the first and as the second one added.
        for (const Value& a : values) {
            for (const Value& b : values) {
                // A new aggregator for each pair, so that one left half-updated by an error is not
                // used again.
                auto aggregator = makeAggregator(kind);
                // The three steps share one call: if an add raises EngineError, the rest is
                // skipped and no result is read from the failed group.
                expectValueOrEngineError([&] {
                    aggregator->add(a);
                    aggregator->add(b);
                    aggregator->result();
                });
            }
        }
    }
}

}  // namespace
}  // namespace tabrook::sql

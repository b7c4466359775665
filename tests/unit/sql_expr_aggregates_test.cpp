// The aggregates: which values each counts or skips, exact totals, result types, empty groups.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/sql/expr/aggregates.h"
#include "engine/value/engine_error.h"

namespace tabrook::sql {
namespace {

// Feeds short value lists through an aggregator and compares the finished result with one worked
// out by hand. Each call to run() makes a fresh aggregator, adds the values in list order and
// reads the result once, so no total carries over between checks. The tests move from one shared
// list with Nulls to groups with too little data, then to exact totals, ordering and text that is
// no number. The last test leaves run() aside and checks name lookup and the result type derived
// from a column type.
Value run(AggregateKind kind, const std::vector<Value>& values) {
    auto aggregator = makeAggregator(kind);
    for (const Value& v : values) aggregator->add(v);
    return aggregator->result();
}

// A default-built Value is Null, so this serves both as an input and as the expected result of a
// group with nothing to report.
const Value Null{};

TEST(SqlExprAggregates, EachKindOverValuesWithNulls) {
    const std::vector<Value> values = {Value::integer(4), Null, Value::integer(2), Null,
                                       Value::integer(9)};
    struct Case {
        AggregateKind kind;
        Value expected;
    };
    // The non-Null values 4, 2 and 9 have mean 5 and squared deviations 1 + 9 + 16 = 26. Var
    // divides by n - 1 (26 / 2 = 13), VarP by n (26 / 3). CountStar alone counts the two Nulls as
    // well, giving 5 against 3.
    const std::vector<Case> cases = {
        {AggregateKind::Count, Value::longInt(3)},
        {AggregateKind::CountStar, Value::longInt(5)},
        {AggregateKind::Sum, Value::longInt(15)},
        {AggregateKind::Avg, Value::dbl(5)},
        {AggregateKind::Min, Value::integer(2)},
        {AggregateKind::Max, Value::integer(9)},
        {AggregateKind::First, Value::integer(4)},
        {AggregateKind::Last, Value::integer(9)},
        {AggregateKind::Var, Value::dbl(13)},
        {AggregateKind::VarP, Value::dbl(26.0 / 3)},
        {AggregateKind::StDev, Value::dbl(std::sqrt(13.0))},
        {AggregateKind::StDevP, Value::dbl(std::sqrt(26.0 / 3))},
    };
    for (const auto& c : cases) {
        const Value got = run(c.kind, values);
        // Roots and quotients may differ in the last bits, so Doubles get a tolerance; other kinds
        // must match exactly.
        if (got.kind() == Value::Kind::Double)
            EXPECT_NEAR(got.asDouble(), c.expected.asDouble(), 1e-12) << static_cast<int>(c.kind);
        else
            EXPECT_EQ(got, c.expected) << static_cast<int>(c.kind);
    }
    // The shared list has numbers at both ends, so only these two lines show that a Null in the
    // end position is returned, not skipped.
    EXPECT_EQ(run(AggregateKind::Last, {Value::integer(1), Null}), Null);  // Nulls included
    EXPECT_EQ(run(AggregateKind::First, {Null, Value::integer(1)}), Null);
}

TEST(SqlExprAggregates, EmptyOrTooFewValuesGiveNullExceptCounts) {
    for (AggregateKind kind : {AggregateKind::Sum, AggregateKind::Avg, AggregateKind::Min,
                               AggregateKind::Max, AggregateKind::StDev, AggregateKind::Var,
                               AggregateKind::StDevP, AggregateKind::VarP, AggregateKind::First})
        EXPECT_EQ(run(kind, {Null, Null}), Null) << static_cast<int>(kind);
    EXPECT_EQ(run(AggregateKind::Count, {}), Value::longInt(0));
    // One value leaves a divisor of n - 1 = 0 for StDev, hence Null; StDevP divides by 1 and gives
    // 0.
    EXPECT_EQ(run(AggregateKind::StDev, {Value::dbl(3)}), Null);
    EXPECT_EQ(run(AggregateKind::StDevP, {Value::dbl(3)}), Value::dbl(0));
}

TEST(SqlExprAggregates, TotalsAreExactAndWidenPastLong) {
    EXPECT_EQ(run(AggregateKind::Sum, {Value::longInt(2147483647), Value::longInt(1)}),
              Value::dbl(2147483648.0));
    // Currency counts ten-thousandths, so ten times 1000 is exactly 10000, that is 1.0; adding 0.1
    // as a double ten times would fall just short.
    std::vector<Value> tenths(10, Value::currency(Currency{1000}));  // 0.1 ten times
    EXPECT_EQ(run(AggregateKind::Sum, tenths), Value::currency(Currency{10000}));
    // 10000 / 3 is cut to 3333 ten-thousandths: the average stays Currency and does not turn into
    // a Double.
    EXPECT_EQ(run(AggregateKind::Avg,
                  {Value::currency({10000}), Value::currency({0}), Value::currency({0})}),
              Value::currency(Currency{3333}));
    EXPECT_EQ(run(AggregateKind::Sum, {Value::dbl(0.5), Value::integer(1)}), Value::dbl(1.5));
    EXPECT_EQ(run(AggregateKind::Sum, {Value::text("2.5"), Value::text("1")}), Value::dbl(3.5));
    EXPECT_EQ(run(AggregateKind::Avg, {Value::date({10}), Value::date({20})}), Value::date({15}));
    // True is -1 as a number, so two of them sum to -2.
    EXPECT_EQ(run(AggregateKind::Sum, {Value::boolean(true), Value::boolean(true)}),
              Value::longInt(-2));
}

TEST(SqlExprAggregates, MinAndMaxFollowTheSortOrder) {
    const std::vector<Value> names = {Value::text("bob"), Value::text("Alice"),
                                      Value::text("carol")};
    EXPECT_EQ(run(AggregateKind::Min, names), Value::text("Alice"));
    EXPECT_EQ(run(AggregateKind::Max, names), Value::text("carol"));
    // Mixed number kinds are compared by value, and the winner comes back in its own kind, here
    // Integer.
    EXPECT_EQ(run(AggregateKind::Max, {Value::integer(3), Value::dbl(2.5), Value::longInt(-1)}),
              Value::integer(3));
}

TEST(SqlExprAggregates, ValuesThatAreNotNumbersRaise13) {
    for (AggregateKind kind : {AggregateKind::Sum, AggregateKind::Avg, AggregateKind::StDev}) {
        try {
            run(kind, {Value::integer(1), Value::text("abc")});
            ADD_FAILURE() << "no error";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.number, 13);
        }
    }
    // Count needs no conversion to a number, so binary data and plain text are simply counted.
    EXPECT_EQ(run(AggregateKind::Count, {Value::binary({1}), Value::text("x")}), Value::longInt(2));
}

TEST(SqlExprAggregates, NamesAndResultTypes) {
    EXPECT_EQ(findAggregate("stdevp"), AggregateKind::StDevP);
    EXPECT_EQ(findAggregate("COUNT"), AggregateKind::Count);
    EXPECT_EQ(findAggregate("Median"), std::nullopt);
    // The type follows from the column type alone, before any value is seen.
    EXPECT_EQ(aggregateResultType(AggregateKind::Sum, DataType::Integer), DataType::Long);
    EXPECT_EQ(aggregateResultType(AggregateKind::Sum, DataType::Currency), DataType::Currency);
    EXPECT_EQ(aggregateResultType(AggregateKind::Avg, DataType::Long), DataType::Double);
    EXPECT_EQ(aggregateResultType(AggregateKind::Max, DataType::Memo), DataType::Memo);
    EXPECT_EQ(aggregateResultType(AggregateKind::CountStar, DataType::Text), DataType::Long);
}

}  // namespace
}  // namespace tabrook::sql

// The aggregate functions of GROUP BY queries: one Aggregator per group and output column, fed
// each row's value in turn.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "engine/value/value.h"

namespace tabrook::sql {

enum class AggregateKind {
    Count,
    CountStar,
    Sum,
    Avg,
    Min,
    Max,
    First,
    Last,
    StDev,
    StDevP,
    Var,
    VarP
};

// Case-insensitive; "Count" gives Count (Count(*) is told apart by the caller).
std::optional<AggregateKind> findAggregate(std::string_view name);

class Aggregator {
  public:
    virtual ~Aggregator() = default;
    virtual void add(const Value& v) = 0;
    virtual Value result() const = 0;
};

std::unique_ptr<Aggregator> makeAggregator(AggregateKind kind);

// Semantics and result types:
//   Count       Long: the non-Null values.          CountStar   Long: every row.
//   Sum         Byte/Integer/Long/Boolean -> Long (a total outside Long comes back as Double),
//               Single/Double/Text -> Double, Currency -> Currency (overflow 6), Date -> Date.
//   Avg         Double; Currency -> Currency; Date -> Date.
//   Min Max     the argument's type; ordered as compareForSort orders.
//   First Last  the argument's type; the first / last value added, Null included.
//   StDev Var   Double, sample (Null for fewer than 2 values); StDevP VarP population (Null for
//               none). Sum, Avg, Min, Max, StDev, Var skip Nulls and give Null when none remain.
//   Non-numeric text in Sum/Avg/StDev/Var raises 13; Binary and GUID raise 13 in all but Count,
//   First and Last.
DataType aggregateResultType(AggregateKind kind, DataType argument);

}  // namespace tabrook::sql

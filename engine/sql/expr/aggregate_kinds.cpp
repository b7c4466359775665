// Aggregate names and the result type of each aggregate.
#include <strings.h>
#include <array>
#include <utility>

#include "engine/sql/expr/aggregates.h"

namespace tabrook::sql {

// Maps aggregate names to their kinds and gives the type each aggregate's result column is
// declared with, from the type of its argument.
std::optional<AggregateKind> findAggregate(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, AggregateKind>, 11> kNames{{
        {"Count", AggregateKind::Count},
        {"Sum", AggregateKind::Sum},
        {"Avg", AggregateKind::Avg},
        {"Min", AggregateKind::Min},
        {"Max", AggregateKind::Max},
        {"First", AggregateKind::First},
        {"Last", AggregateKind::Last},
        {"StDev", AggregateKind::StDev},
        {"StDevP", AggregateKind::StDevP},
        {"Var", AggregateKind::Var},
        {"VarP", AggregateKind::VarP},
    }};
    for (const auto& [known, kind] : kNames) {
        // Lengths are compared first: without that test "St" would match "StDev", as only
        // name.size() characters are compared. It also keeps the comparison inside both views,
        // which need not end in a zero byte.
        if (known.size() == name.size() && strncasecmp(known.data(), name.data(), name.size()) == 0)
            return kind;
    }
    return std::nullopt;
}

// Goes by the declared type alone, so the value produced at run time can be wider, as when a Sum
// passes the Long range.
DataType aggregateResultType(AggregateKind kind, DataType argument) {
    switch (kind) {
        case AggregateKind::Count:
        case AggregateKind::CountStar:
            return DataType::Long;
        case AggregateKind::Sum:
            switch (argument) {
                case DataType::Boolean:
                case DataType::Byte:
                case DataType::Integer:
                case DataType::Long:
                    return DataType::Long;
                case DataType::Currency:
                case DataType::Date:
                    return argument;
                default:
                    // Text lands here too, since its numbers are added up as doubles.
                    return DataType::Double;
            }
        case AggregateKind::Avg:
            // Whole numbers average to Double because the mean of 1 and 2 is 1.5.
            if (argument == DataType::Currency || argument == DataType::Date) return argument;
            return DataType::Double;
        case AggregateKind::Min:
        case AggregateKind::Max:
        case AggregateKind::First:
        case AggregateKind::Last:
            return argument;
        case AggregateKind::StDev:
        case AggregateKind::StDevP:
        case AggregateKind::Var:
        case AggregateKind::VarP:
            return DataType::Double;
    }
    return DataType::Double;
}

}  // namespace tabrook::sql

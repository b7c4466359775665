// Sort prefixes: a value's 64 bits ordered as compareForSort orders Null and numbers.
#include "engine/sql/sort_prefix.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "engine/sql/expr/expr_values.h"

namespace tabrook::sql {
namespace {

// Null is 0; a number's double has its bits reordered so that they compare as the numbers do
// (-0 as 0), above 0; reversed for a descending key. `exact`: equal bits mean equal values.
std::optional<uint64_t> sortBits(const Value& v, bool descending, bool& exact) {
    uint64_t key = 0;
    exact = true;
    if (!v.isNull()) {
        if (!isNumberKind(v.kind())) return std::nullopt;
        double d = numberOf(v, "a sort");
        if (std::isnan(d)) return std::nullopt;
        if (d == 0) d = 0;
        const uint64_t bits = std::bit_cast<uint64_t>(d);
        key = (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
        exact = v.kind() != Value::Kind::Currency;
    }
    return descending ? ~key : key;
}

}  // namespace

SpillingSorter::Prefix keyPrefix(std::vector<std::pair<size_t, bool>> keys) {
    if (keys.empty()) return nullptr;
    return [keys = std::move(keys)](const Row& row) -> std::optional<SpillingSorter::SortPrefix> {
        bool exact = false;
        const auto high = sortBits(row[keys[0].first], keys[0].second, exact);
        if (!high) return std::nullopt;
        SpillingSorter::SortPrefix prefix{*high, 0, exact && keys.size() == 1};
        if (keys.size() < 2) return prefix;
        bool lowExact = false;
        if (const auto low = sortBits(row[keys[1].first], keys[1].second, lowExact)) {
            prefix.low = *low;
            prefix.exact = exact && lowExact && keys.size() == 2;
        }
        return prefix;
    };
}

SpillingSorter::Prefix leadingValuesPrefix(size_t count) {
    std::vector<std::pair<size_t, bool>> keys;
    for (size_t i = 0; i < count; ++i) keys.emplace_back(i, false);
    return keyPrefix(std::move(keys));
}

}  // namespace tabrook::sql

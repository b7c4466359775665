// equalityKey: the value's family picks how it is keyed; hashes of bytes go through mixBits.
#include "engine/sql/equality_key.h"

#include <functional>
#include <string>
#include <string_view>

#include "engine/sql/expr/expr_values.h"
#include "engine/storage/text_sort.h"

namespace tabrook::sql {
namespace {

uint64_t hashBytes(const void* data, size_t size) {
    return mixBits(
        std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(data), size)));
}

}  // namespace

uint64_t equalityKey(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Text: {
            const std::string key = textSortKey(comparedTextBytes(v.asText()));
            return hashBytes(key.data(), key.size());
        }
        case Value::Kind::Binary:
            return hashBytes(v.asBinary().data(), v.asBinary().size());
        case Value::Kind::Guid:
            return hashBytes(v.asGuid().bytes.data(), v.asGuid().bytes.size());
        default:
            // Numbers that compare equal have equal doubles (whole kinds and Currency alike
            // convert exactly or to the same double); -0 and 0 alike, every NaN alike.
            return equalNumberBits(numberOf(v, "a comparison"));
    }
}

}  // namespace tabrook::sql

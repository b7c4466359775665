// CandidateLookup: keys as = compares values (numbers of every kind by their value as a double,
// text by a hash of its sort key), a sorted vector of them, and the exact test of each candidate
// found under a probe's key.
#include "engine/sql/candidate_lookup.h"

#include <algorithm>
#include <functional>
#include <string>

#include "engine/sql/equality_key.h"
#include "engine/sql/expr/expr_values.h"
#include "engine/sql/expr/operators.h"
#include "engine/storage/text_sort.h"

namespace tabrook::sql {
namespace {

uint64_t hashBytes(const uint8_t* data, size_t size) {
    return mixBits(
        std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(data), size)));
}

}  // namespace

CandidateLookup::Family CandidateLookup::familyOf(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Text:
            return kText;
        case Value::Kind::Binary:
            return kBinary;
        case Value::Kind::Guid:
            return kGuid;
        default:
            return kNumber;
    }
}

uint64_t CandidateLookup::keyOf(const Value& v) {
    switch (familyOf(v)) {
        case kText: {
            const std::string key = textSortKey(comparedTextBytes(v.asText()));
            return hashBytes(reinterpret_cast<const uint8_t*>(key.data()), key.size());
        }
        case kBinary:
            return hashBytes(v.asBinary().data(), v.asBinary().size());
        case kGuid:
            return hashBytes(v.asGuid().bytes.data(), v.asGuid().bytes.size());
        case kNumber:
            break;
    }
    // Numbers that compare equal have equal doubles (whole kinds and Currency alike convert
    // exactly or to the same double); -0 and 0 alike, every NaN alike (NaN = NaN holds).
    return equalNumberBits(numberOf(v, "a comparison"));
}

void CandidateLookup::add(const Value& candidate) {
    if (candidate.isNull()) {
        sawNull_ = true;
        return;
    }
    families_ |= familyOf(candidate);
    values_.push_back(candidate);
}

void CandidateLookup::seal() {
    // With candidates of more than one family every probe is compared with each in turn.
    if (families_ & (families_ - 1)) return;
    keys_.reserve(values_.size());
    for (size_t i = 0; i < values_.size(); ++i) keys_.emplace_back(keyOf(values_[i]), uint32_t(i));
    std::sort(keys_.begin(), keys_.end());
}

Value CandidateLookup::linearAnyEqual(const Value& probe) const {
    for (const Value& c : values_) {
        if (isTrue(applyBinary(BinaryOp::Equal, probe, c))) return Value::boolean(true);
    }
    return sawNull_ ? Value() : Value::boolean(false);
}

Value CandidateLookup::anyEqual(const Value& probe) const {
    if (probe.isNull()) return values_.empty() && !sawNull_ ? Value::boolean(false) : Value();
    if (values_.empty()) return sawNull_ ? Value() : Value::boolean(false);
    if (families_ != familyOf(probe)) return linearAnyEqual(probe);
    const uint64_t key = keyOf(probe);
    auto at = std::lower_bound(keys_.begin(), keys_.end(), std::pair(key, uint32_t(0)));
    for (; at != keys_.end() && at->first == key; ++at) {
        if (isTrue(applyBinary(BinaryOp::Equal, probe, values_[at->second])))
            return Value::boolean(true);
    }
    return sawNull_ ? Value() : Value::boolean(false);
}

Value CandidateLookup::allNotEqual(const Value& probe) const {
    return applyUnary(UnaryOp::Not, anyEqual(probe));
}

}  // namespace tabrook::sql

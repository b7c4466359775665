// CandidateLookup: keys as = compares values (numbers of every kind by their value as a double,
// text by a hash of its sort key), a sorted vector of them, and the exact test of each candidate
// found under a probe's key; past the budget the same from the candidates' pages on file.
#include "engine/sql/candidate_lookup.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <string>

#include "engine/sql/equality_key.h"
#include "engine/sql/expr/expr_values.h"
#include "engine/sql/expr/operators.h"
#include "engine/sql/held_bytes.h"

namespace tabrook::sql {
namespace {

// What a candidate held in memory costs: the value, its key entry and the text or bytes it owns.
size_t heldBytesOf(const Value& v) {
    return sizeof(Value) + sizeof(std::pair<uint64_t, uint32_t>) + ownedBytes(v);
}

bool equalHolds(const Value& probe, const Value& candidate) {
    return isTrue(applyBinary(BinaryOp::Equal, probe, candidate));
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

void CandidateLookup::add(const Value& candidate) {
    if (candidate.isNull()) {
        sawNull_ = true;
        return;
    }
    families_ |= familyOf(candidate);
    values_.push_back(candidate);
    ++count_;
    heldBytes_ += heldBytesOf(candidate);
    if (heldBytes_ > memoryBytes_) writeRun();
}

void CandidateLookup::writeRun() {
    keys_.clear();
    keys_.reserve(values_.size());
    for (size_t i = 0; i < values_.size(); ++i)
        keys_.emplace_back(equalityKey(values_[i]), uint32_t(i));
    std::sort(keys_.begin(), keys_.end());
    if (!runs_) runs_ = std::make_unique<CandidatePages>(openPages_);
    const size_t first = count_ - values_.size();
    // The values are read in key order, far apart in memory: ask for them a few ahead.
    constexpr size_t kAhead = 16;
    for (size_t j = 0; j < keys_.size(); ++j) {
        if (j + kAhead < keys_.size()) __builtin_prefetch(&values_[keys_[j + kAhead].second]);
        const auto [key, i] = keys_[j];
        runs_->append(key, uint32_t(first + i), values_[i]);
    }
    runs_->finish();
    runEnds_.push_back(runs_->pageCount());
    values_.clear();
    keys_.clear();
    heldBytes_ = 0;
}

void CandidateLookup::seal() {
    if (runs_) {
        if (!values_.empty()) writeRun();
        std::vector<Value>().swap(values_);
        std::vector<std::pair<uint64_t, uint32_t>>().swap(keys_);
        // Equal keys keep the order their candidates came in: within a run by index, across
        // runs by position.
        if (runEnds_.size() == 1) {
            pages_ = std::move(runs_);
            pages_->setCacheBytes(memoryBytes_);
        } else {
            pages_ = CandidatePages::merge(*runs_, runEnds_, openPages_, memoryBytes_);
            runs_.reset();
        }
        return;
    }
    // With candidates of more than one family every probe is compared with each in turn.
    if (families_ & (families_ - 1)) return;
    keys_.reserve(values_.size());
    for (size_t i = 0; i < values_.size(); ++i)
        keys_.emplace_back(equalityKey(values_[i]), uint32_t(i));
    std::sort(keys_.begin(), keys_.end());
}

Value CandidateLookup::linearAnyEqual(const Value& probe) const {
    for (const Value& c : values_) {
        if (equalHolds(probe, c)) return Value::boolean(true);
    }
    return unmatched();
}

Value CandidateLookup::linearAnyEqualOnFile(const Value& probe) const {
    uint32_t decided = UINT32_MAX;  // the first position whose comparison is true or fails
    std::exception_ptr failure;
    pages_->forEach([&](uint32_t position) { return position < decided; },
                    [&](uint32_t position, const Value& c) {
                        try {
                            if (!equalHolds(probe, c)) return;
                            failure = nullptr;
                        } catch (...) {
                            failure = std::current_exception();
                        }
                        decided = position;
                    });
    if (failure) std::rethrow_exception(failure);
    return decided != UINT32_MAX ? Value::boolean(true) : unmatched();
}

Value CandidateLookup::anyEqual(const Value& probe) const {
    if (probe.isNull()) return count_ == 0 && !sawNull_ ? Value::boolean(false) : Value();
    if (count_ == 0) return unmatched();
    if (families_ != familyOf(probe))
        return pages_ ? linearAnyEqualOnFile(probe) : linearAnyEqual(probe);
    const uint64_t key = equalityKey(probe);
    if (pages_) {
        const bool found =
            pages_->anyUnder(key, [&](const Value& c) { return equalHolds(probe, c); });
        return found ? Value::boolean(true) : unmatched();
    }
    auto at = std::lower_bound(keys_.begin(), keys_.end(), std::pair(key, uint32_t(0)));
    for (; at != keys_.end() && at->first == key; ++at) {
        if (equalHolds(probe, values_[at->second])) return Value::boolean(true);
    }
    return unmatched();
}

Value CandidateLookup::allNotEqual(const Value& probe) const {
    return applyUnary(UnaryOp::Not, anyEqual(probe));
}

}  // namespace tabrook::sql

// CandidateLookup: the values of an uncorrelated sub-query's column, gathered once for
// x IN (SELECT ...), x = ANY (...) and x <> ALL (...). Candidates are keyed so that every c with
// x = c true shares x's key: a probe tests only the few candidates under its key instead of all.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/value/value.h"

namespace tabrook::sql {

class CandidateLookup {
  public:
    void add(const Value& candidate);
    // Orders the keys; call once, after the last add.
    void seal();

    // What the candidates give x = ANY (...): true when some x = c is true, else Null when x or
    // a candidate is Null (and there is a candidate), else false.
    Value anyEqual(const Value& probe) const;
    // x <> ALL (...): false when some x = c is true, else Null as above, else true.
    Value allNotEqual(const Value& probe) const;

    size_t size() const { return values_.size(); }

  private:
    // Kinds that compare among themselves without converting or failing.
    enum Family : uint8_t { kNumber = 1, kText = 2, kBinary = 4, kGuid = 8 };
    static Family familyOf(const Value& v);
    static uint64_t keyOf(const Value& v);  // v is not Null

    // The linear answer, comparing x with each candidate in turn: for probes whose kind
    // compares with some candidate's by converting one of them (or fails to).
    Value linearAnyEqual(const Value& probe) const;

    std::vector<Value> values_;  // non-Null candidates, in the order they came
    bool sawNull_ = false;
    uint8_t families_ = 0;
    std::vector<std::pair<uint64_t, uint32_t>> keys_;  // (key, index into values_), by key
};

}  // namespace tabrook::sql

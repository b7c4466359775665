// CandidateLookup: the values of an uncorrelated sub-query's column, gathered once for
// x IN (SELECT ...), x = ANY (...) and x <> ALL (...). Candidates are keyed so that every c with
// x = c true shares x's key: a probe tests only the few candidates under its key instead of all.
// Past a memory budget the candidates held are sorted by key into a run of CandidatePages (pages
// of a temporary file, read one at a time) whenever they fill it, and the runs are merged into
// one; the answers are the same either way.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/sql/candidate_pages.h"
#include "engine/value/value.h"

namespace tabrook::sql {

class CandidateLookup {
  public:
    // Candidates are held in memory up to about `memoryBytes`, then sorted and kept on file
    // (`openPages` makes its files; by default temporary files), with a cache of pages read of
    // about `memoryBytes` too.
    explicit CandidateLookup(size_t memoryBytes = SIZE_MAX,
                             CandidatePages::OpenFile openPages = nullptr)
        : memoryBytes_(memoryBytes), openPages_(std::move(openPages)) {}

    // 3183 when a temporary file cannot be made or written.
    void add(const Value& candidate);
    // Orders the keys; call once, after the last add.
    void seal();

    // What the candidates give x = ANY (...): true when some x = c is true, else Null when x or
    // a candidate is Null (and there is a candidate), else false.
    Value anyEqual(const Value& probe) const;
    // x <> ALL (...): false when some x = c is true, else Null as above, else true.
    Value allNotEqual(const Value& probe) const;

    size_t size() const { return count_; }
    // Whether the candidates went to a temporary file.
    bool spilled() const { return pages_ != nullptr; }

  private:
    // Kinds that compare among themselves without converting or failing.
    enum Family : uint8_t { kNumber = 1, kText = 2, kBinary = 4, kGuid = 8 };
    static Family familyOf(const Value& v);

    // The linear answer, comparing x with each candidate in turn: for probes whose kind
    // compares with some candidate's by converting one of them (or fails to).
    Value linearAnyEqual(const Value& probe) const;
    // The same answer from the file, whose order is the keys': the comparison that decides is
    // the true one or the failing one that comes first in the candidates' own order.
    Value linearAnyEqualOnFile(const Value& probe) const;
    Value unmatched() const { return sawNull_ ? Value() : Value::boolean(false); }
    // Sorts the candidates held into a run on file and lets them go.
    void writeRun();

    size_t memoryBytes_;
    CandidatePages::OpenFile openPages_;
    size_t heldBytes_ = 0;
    size_t count_ = 0;           // non-Null candidates
    std::vector<Value> values_;  // non-Null candidates not yet in a run, in the order they came
    bool sawNull_ = false;
    uint8_t families_ = 0;
    std::vector<std::pair<uint64_t, uint32_t>> keys_;  // (key, index into values_), by key
    // Past the budget: runs by key, one after another in one file, each entry with its place in
    // the order the candidates came (runEnds_: where each ends, in pages); then the one they
    // merge into.
    std::unique_ptr<CandidatePages> runs_;
    std::vector<size_t> runEnds_;
    std::unique_ptr<CandidatePages> pages_;
};

}  // namespace tabrook::sql

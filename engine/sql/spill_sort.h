// Sorting rows that may not fit in memory: rows are gathered up to a memory budget, each full
// batch is sorted and written to a temporary file as a run, and the runs are merged when the rows
// are read back. The sort is stable: rows that compare equal come out in the order they went in.
// A sorter told that only the first rows matter (TOP n) keeps about twice that many in memory:
// the buffer is sorted and cut after the n-th row and the rows tied with it whenever it doubles.
// A sorter without `less` keeps the rows in the order they came: a buffer that spills.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/sql/result_set.h"
#include "engine/storage/bytes.h"

namespace tabrook::sql {

class SpillingSorter {
  public:
    using Less = std::function<bool(const Row&, const Row&)>;
    explicit SpillingSorter(Less less, size_t memoryBytes = size_t(64) << 20);

    // An order-preserving summary of a row's place: a row whose key (high, then low) is less
    // than another's sorts before it, and rows `less` finds equal have equal keys. Rows with
    // equal keys are compared by `less`, unless both keys are `exact` (then the rows are equal).
    struct SortPrefix {
        uint64_t high;
        uint64_t low;
        bool exact;
    };
    // Nothing for a row it cannot summarise: a batch holding one is sorted by `less` alone.
    using Prefix = std::function<std::optional<SortPrefix>(const Row&)>;
    // Batches are sorted on the rows' prefixes first, an array apart from the rows, so that most
    // comparisons read no row.
    void setPrefix(Prefix prefix) { prefix_ = std::move(prefix); }

    void add(Row row, RowId id);
    // Only the first `n` rows in order, and those tied with the n-th, will be read: the others
    // may be dropped as they come.
    void keepFirst(size_t n);
    // Gives every row in order until `sink` returns false. Once only.
    void drain(const std::function<bool(Row&, RowId)>& sink);
    // How many runs went to temporary files so far.
    size_t spilledRuns() const { return runs_.size(); }

  private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    using File = std::unique_ptr<std::FILE, FileCloser>;
    void sortBuffer();
    void spill();
    void cutBuffer();

    bool sortByPrefix();

    Less less_;
    Prefix prefix_;
    size_t memoryBytes_;
    size_t bufferedBytes_ = 0;
    size_t keep_ = SIZE_MAX;
    size_t cutAt_ = SIZE_MAX;  // the buffer's size at which it is cut next
    std::vector<std::pair<Row, RowId>> buffer_;
    std::vector<File> runs_;
};

}  // namespace tabrook::sql

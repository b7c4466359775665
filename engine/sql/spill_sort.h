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
#include <vector>

#include "engine/sql/result_set.h"
#include "engine/storage/bytes.h"

namespace tabrook::sql {

class SpillingSorter {
  public:
    using Less = std::function<bool(const Row&, const Row&)>;
    explicit SpillingSorter(Less less, size_t memoryBytes = size_t(64) << 20);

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

    Less less_;
    size_t memoryBytes_;
    size_t bufferedBytes_ = 0;
    size_t keep_ = SIZE_MAX;
    size_t cutAt_ = SIZE_MAX;  // the buffer's size at which it is cut next
    std::vector<std::pair<Row, RowId>> buffer_;
    std::vector<File> runs_;
};

}  // namespace tabrook::sql

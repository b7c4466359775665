// Sorting rows that may not fit in memory: rows are gathered up to a memory budget, each full
// batch is sorted and written to a temporary file as a run, and the runs are merged when the rows
// are read back. The sort is stable: rows that compare equal come out in the order they went in.
#pragma once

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

    Less less_;
    size_t memoryBytes_;
    size_t bufferedBytes_ = 0;
    std::vector<std::pair<Row, RowId>> buffer_;
    std::vector<File> runs_;
};

}  // namespace tabrook::sql

// RowInserter: adds the rows of one INSERT or SELECT INTO to a table as they come, each converted
// to its fields' types just before it is written. Inside a transaction the caller opened it notes
// where the rows went, as runs of neighbouring row ids spilled in chunks to a temporary file, so
// that a failing statement can take its rows out again with memory that does not grow with them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sql/result_set.h"
#include "engine/sql/row_store.h"
#include "engine/storage/catalog.h"
#include "engine/storage/jet_file.h"

namespace tabrook::sql {

// `v` converted to the column's type: 3421 when it cannot be, 3163 when a text or binary value
// is longer than the field.
Value toColumn(const Value& v, const ColumnDefinition& column, const CodePage& codePage);
// The same, taking `v` over when it is of the column's kind already.
Value toColumn(Value&& v, const ColumnDefinition& column, const CodePage& codePage);

class RowInserter {
  public:
    // `columns`: the descriptor index each value of a row goes to. With `noteRows`, the rows'
    // ids are kept for undo().
    RowInserter(JetFile& jet, const CatalogEntry& table, std::vector<int> columns, bool noteRows);

    // Converts and writes one row (values in `columns` order, taken over where they need no
    // conversion); the store's errors as they come (3022, 3058, 3314, ...). Needs the running
    // change.
    void insert(Row& row);
    int64_t count() const { return count_; }
    // Removes the rows written so far, the newest first (only with `noteRows`).
    void undo();

  private:
    // Rows on one page in consecutive slots, first .. first + count - 1.
    struct Run {
        uint32_t page;
        uint16_t first, count;
    };
    void note(RowId id);
    void spillRuns();
    // The table's definition and store, looked up again after a structure change or rollback.
    void lookUp();

    JetFile& jet_;
    uint32_t tdefPage_;
    std::string table_;
    std::vector<int> columns_;
    bool noteRows_;
    int64_t count_ = 0;
    uint64_t generation_ = UINT64_MAX;  // of the file when def_ and store_ were looked up
    const TableDefinition* def_ = nullptr;
    TableStore* store_ = nullptr;
    std::vector<size_t> unset_;  // the fields no value goes to: Null, or False for a Yes/No
    std::vector<Value> values_;  // the row being written, in descriptor order
    std::vector<Run> runs_;      // the newest runs; older ones are in spilledRuns_
    RowStore spilledRuns_;       // chunks of runs, one binary value a chunk
};

}  // namespace tabrook::sql

// A query's rows kept to be read back by position. The first rows stay in memory up to a budget
// (the sort memory); the rest are written, a block of about 32 KiB at a time, to a temporary file
// that is unlinked from the start, and read back through a cache of a few decoded blocks. Memory
// past the budget is one index entry a block.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "engine/sql/result_set.h"
#include "engine/sql/sort_memory.h"

namespace tabrook::sql {

class RowStore {
  public:
    // Opens the temporary file (read and write, removed when closed); null when it cannot.
    using OpenFile = std::function<std::FILE*()>;

    explicit RowStore(size_t memoryBytes = sortMemoryBytes(), OpenFile open = nullptr);
    RowStore(RowStore&&) = default;
    RowStore& operator=(RowStore&&) = default;

    // 3183 when the temporary file cannot be made or written.
    void push_back(Row row);
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The row at `i` (std::out_of_range past the end). The reference lasts until the next call
    // of at() on this store.
    const Row& at(size_t i) const;
    const Row& operator[](size_t i) const { return at(i); }
    // Whether rows went to the temporary file.
    bool spilled() const { return file_ != nullptr; }
    // The bytes of the rows kept in memory, and the index's entries.
    size_t heldBytes() const { return heldBytes_; }
    size_t blockCount() const { return blocks_.size(); }

  private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    struct Block {
        size_t firstRow;
        uint64_t offset;
        uint32_t bytes;
    };
    struct CachedBlock {
        size_t block = SIZE_MAX;
        std::vector<Row> rows;
        uint64_t used = 0;
    };
    void writePending() const;
    const CachedBlock& load(size_t block) const;

    size_t memoryBytes_;
    OpenFile open_;
    std::vector<Row> memory_;
    size_t heldBytes_ = 0;
    size_t count_ = 0;
    mutable std::unique_ptr<std::FILE, FileCloser> file_;
    mutable uint64_t fileEnd_ = 0;
    mutable std::vector<uint8_t> pending_;  // rows past the last block written
    mutable size_t pendingFirst_ = 0;       // the first of them
    mutable std::vector<Block> blocks_;
    mutable std::vector<CachedBlock> cache_;
    mutable uint64_t uses_ = 0;
};

// A query's columns and its rows in a RowStore, as a read-only recordset holds them.
struct StoredResult {
    std::vector<ResultColumn> columns;
    RowStore rows;
};

}  // namespace tabrook::sql

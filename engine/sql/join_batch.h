// JoinBatch: the outer rows of an equality join whose inner table outgrew the hash's memory. The
// outer rows are gathered a batch at a time (each with the whole row it had reached and its probe
// value) and hashed on the probe, and one scan of the inner table per batch pairs them. The pairs
// go through the spilling sort, so they come out in the nested loop's order: the outer rows in the
// order they came, each one's inner rows in the order the scan read them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/sql/executor.h"
#include "engine/sql/join_hash.h"

namespace tabrook::sql {

class JoinBatch {
  public:
    // `textKeys`: the inner key field is Text or Memo. A batch is full at about `memoryBytes`.
    JoinBatch(bool textKeys, size_t memoryBytes);

    // Keeps the outer row `env` holds, to be paired with the inner rows whose key equals `probe`.
    void add(const Env& env, const Value& probe, const CodePage& codePage);
    bool full() const { return bytes_ + lookup_.bytes() >= memoryBytes_; }
    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    // Puts the outer row `row` back into `env`.
    void restore(size_t row, Env& env) const;

    // Hands an inner row's id, its values and the index of its key among them.
    using InnerRow = std::function<void(RowId id, Row&& values, size_t keyIndex)>;
    // Gives the inner rows in order, to `visit`.
    using InnerScan = std::function<void(const InnerRow& visit)>;
    // The pairs of the batch with the rows `scan` gives: `pair` receives the outer row's position,
    // the inner row's values and id, in the order described above.
    void join(const InnerScan& scan, size_t sortMemory, const CodePage& codePage,
              const std::function<void(size_t outer, const Value* inner, RowId id)>& pair);
    // Empties the batch for the next outer rows.
    void clear();

  private:
    bool textKeys_;
    size_t memoryBytes_;
    size_t width_ = 0;
    size_t idWidth_ = 0;
    std::vector<Value> rows_;  // the outer rows, `width_` values each
    std::vector<RowId> ids_;   // their row ids, `idWidth_` each
    size_t count_ = 0;
    JoinHash lookup_;                  // the probe values that can be looked up
    std::vector<uint32_t> lookupRow_;  // per lookup entry: its outer row
    std::vector<uint32_t> everyRow_;   // outer rows tested against every inner row
    size_t bytes_ = 0;
};

}  // namespace tabrook::sql

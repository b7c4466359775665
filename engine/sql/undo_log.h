// UndoLog: what an UPDATE or DELETE changed inside a transaction the caller opened, so that a
// statement failing half-way can put every row back (newest change first). The rows' values
// before the change go to a row store, which spills past the sort memory to a temporary file, so
// memory does not grow with the rows changed.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/sql/row_store.h"
#include "engine/storage/jet_file.h"

namespace tabrook::sql {

class UndoLog {
  public:
    enum class Change : uint8_t { Updated, Removed };

    // The row `id` of the table on `tdefPage` held `before` until `change`. 3183 when the
    // temporary file fails: note an update before making it, a removal after.
    void note(Change change, uint32_t tdefPage, const std::string& table, RowId id,
              const std::vector<Value>& before);
    // Rewrites updated rows with their values before and inserts removed ones again.
    void undo(JetFile& jet);

  private:
    std::vector<std::pair<uint32_t, std::string>> tables_;  // tdef page, name
    RowStore steps_;  // each: change, table index, page, slot, then the values before
};

}  // namespace tabrook::sql

// IndexMaintainer: keeps every real index of one table in step with its rows. Each change is
// checked first (a Null where the index requires a value: 3058; a key already in a unique
// index: 3022; a key too long for an index entry: 3047) so that a refused change writes nothing;
// then entries naming the row's home slot are added and removed, and the distinct-key statistics
// grow when a new key appears.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/storage/code_page.h"
#include "engine/storage/index_key.h"
#include "engine/storage/page_space.h"
#include "engine/storage/table_definition.h"
#include "engine/value/value.h"

namespace tabrook {

// The keys of a row that passed the insert checks, one per real index (none where the index skips
// the row), and for unique indexes the leaf the check searched: the insert reuses both.
struct CheckedInsert {
    std::vector<std::optional<IndexKey>> keys;
    std::vector<uint32_t> leaves;  // 0: no leaf known
};

class IndexMaintainer {
  public:
    // `table` is the store's cached definition; its statistics are kept current.
    IndexMaintainer(PageSpace& space, TableDefinition& table, const CodePage& codePage);

    bool hasIndexes() const { return !table_.realIndexes.empty(); }
    // Whether the column at descriptor `position` is a key column of any index.
    bool isKeyColumn(size_t position) const {
        for (size_t indexed : indexedColumns_)
            if (indexed == position) return true;
        return false;
    }
    // A copy of `values` (descriptor order) with only the indexed columns kept, the rest Null;
    // empty when the table has no index.
    std::vector<Value> keyValues(const std::vector<Value>& values) const;
    // The indexed columns of the stored row at `home` (following a pointer row), the rest Null.
    std::vector<Value> storedKeyValues(RowId home);

    // Throws 3058, 3022 or 3047 if a row with these values cannot be added. Writes nothing.
    CheckedInsert checkInsert(const std::vector<Value>& values);
    // Adds the entries of a row checked by checkInsert, with nothing changed in the indexes since.
    void inserted(RowId home, const CheckedInsert& checked);
    // The same checks for the indexes whose key changes from `before` to `after`.
    void checkUpdate(const std::vector<Value>& before, const std::vector<Value>& after);
    // Moves the entries of the indexes whose key changed.
    void updated(RowId home, const std::vector<Value>& before, const std::vector<Value>& after);
    void removed(RowId home, const std::vector<Value>& values);

  private:
    // The key of the row in real index r, or none when the index skips it.
    std::optional<IndexKey> keyOf(size_t r, const std::vector<Value>& values) const;
    // Whether every key column of real index r holds the same bits in both (its key is the same).
    bool keyColumnsUnchanged(size_t r, const std::vector<Value>& before,
                             const std::vector<Value>& after) const;
    // Returns the leaf a unique index's search ended on (0 when there was no search).
    uint32_t checkKey(size_t r, const std::vector<Value>& values,
                      const std::optional<IndexKey>& key);
    void addEntry(size_t r, const IndexKey& key, RowId home, uint32_t leafHint = 0);
    void removeEntry(size_t r, const IndexKey& key, RowId home);
    void writeStatistics(size_t r);
    std::string indexName(size_t r) const;
    bool isPrimaryKey(size_t r) const;

    PageSpace& space_;
    TableDefinition& table_;
    const CodePage& codePage_;
    std::vector<size_t> indexedColumns_;          // descriptor positions used by any index
    std::vector<std::vector<size_t>> positions_;  // per real index: its key columns' positions
    std::vector<bool> primary_;                   // per real index: the primary key's
};

}  // namespace tabrook

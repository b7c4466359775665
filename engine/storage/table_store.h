// TableStore: the rows of one table as the object API changes them: insert, update and delete
// with their long values, overflow rows when a row outgrows its page, the entries of every index,
// the row count and the auto-increment counter in the table definition. Runs inside a pager
// transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/storage/code_page.h"
#include "engine/storage/index_maintainer.h"
#include "engine/storage/page_space.h"
#include "engine/storage/table_definition.h"
#include "engine/value/value.h"

namespace tabrook {

class TableStore;

// What a table's rows must satisfy beyond the table's own indexes (relationships with other
// tables), and what a change implies in other tables' rows. The checks throw and write nothing;
// `values` are whole rows in descriptor order.
class RowRules {
public:
    virtual ~RowRules() = default;
    // Whether any rule concerns the table (otherwise the store skips the calls below).
    virtual bool involves(const TableDefinition& table) = 0;
    virtual void checkInsert(const TableDefinition& table, const std::vector<Value>& values) = 0;
    virtual void checkUpdate(const TableDefinition& table, RowId id, const std::vector<Value>& before,
                             const std::vector<Value>& after) = 0;
    virtual void checkRemove(const TableDefinition& table, RowId id, const std::vector<Value>& values) = 0;
    // After the row was rewritten / before it is deleted: the changes other rows follow with.
    virtual void updated(const TableDefinition& table, RowId id, const std::vector<Value>& before,
                         const std::vector<Value>& after) = 0;
    virtual void removing(const TableDefinition& table, RowId id, const std::vector<Value>& values) = 0;
};

class TableStore {
public:
    // `table` is the cached definition, kept current by the store.
    TableStore(PageSpace& space, TableDefinition& table, const CodePage& codePage);

    // `values`: one per column in descriptor order, Null or of the column's kind (Memo as Text,
    // Long Binary as Binary holding the whole value). A Null auto-increment field takes the next
    // counter value; an explicit one is kept and moves the counter past it. Returns the row's id.
    // Index rules are checked before anything is written: 3058 for a Null in a primary key or
    // required index, 3022 for a key already in a unique index.
    RowId insert(const std::vector<Value>& values);
    // The row keeps its id (its home slot) even when it moves behind a pointer; only the
    // entries of indexes whose key changed move (checked first, as for insert). `current`, when
    // given, holds the row's values as read() gives them, which spares reading them again.
    void update(RowId id, const std::vector<Value>& values,
                const std::vector<Value>* current = nullptr);
    // Sets some fields of the row (descriptor index and value; a later pair for the same field
    // wins), the others kept. When every one is a fixed-width field holding a value before and
    // after, in no index, and no rule concerns the table, the new bytes are written over the
    // stored ones; otherwise the row is rewritten as update does. The same errors as update.
    void updateFields(RowId id, std::span<const std::pair<int, Value>> fields);
    void remove(RowId id);
    // Every check update / remove would make, without writing anything.
    void checkUpdate(RowId id, const std::vector<Value>& values);
    void checkRemove(RowId id);
    // Rules for every change from now on (relationships); none by default.
    void setRules(RowRules* rules) { rules_ = rules; }
    // The row's values (long values read in full).
    std::vector<Value> read(RowId id);
    // The same into `values`, whose storage is reused.
    void readInto(RowId id, std::vector<Value>& values);

private:
    std::vector<Value> storedFields(std::vector<Value> values, bool write);
    bool hasLongValueData(const std::vector<Value>& values) const;
    bool hasLongValueColumns() const;
    bool overwriteFixedFields(RowId id, std::span<const std::pair<int, Value>> fields);
    std::vector<uint8_t> encodeChecked(const std::vector<Value>& values, const std::function<void()>& beforeWriting);
    void releaseLongValues(std::span<const uint8_t> row, uint32_t page);
    RowId placeRow(std::span<const uint8_t> row, uint16_t flags);
    void replaceStoredRow(RowId id, std::span<const uint8_t> row);
    void writeCounts();
    DamageSite site() const { return {table_.name, -1}; }

    PageSpace& space_;
    TableDefinition& table_;
    const CodePage& codePage_;
    bool ruled() { return rules_ && rules_->involves(table_); }
    std::optional<uint32_t> insertPage_;
    std::map<uint16_t, uint32_t> longValuePages_;  // per long-value column: its current page
    RowRules* rules_ = nullptr;
    IndexMaintainer indexes_;
    std::vector<Value> fieldsBefore_, fieldsAfter_;  // updateFields' rows, their storage reused
};

}  // namespace tabrook

// RowInserter: one row converted and written at a time; the undo runs kept in memory up to a
// chunk, then appended to a row store that holds nothing in memory.
#include "engine/sql/row_inserter.h"

#include <cstring>

#include "engine/value/engine_error.h"
#include "engine/value/value_from_text.h"

namespace tabrook::sql {
namespace {

constexpr size_t kRunsPerChunk = 512;  // 4 KiB of runs
constexpr int kValueTooLong = 3163;

}  // namespace

namespace {

// Text is measured in encoded bytes of the code page, not in characters. A length equal to the
// field's size passes.
void checkLength(const Value& converted, const ColumnDefinition& column, const CodePage& codePage) {
    if ((column.type != DataType::Text && column.type != DataType::Binary) || converted.isNull())
        return;
    const size_t length = column.type == DataType::Text ? codePage.encodedLength(converted.asText())
                                                        : converted.asBinary().size();
    if (length > column.length)
        throw EngineError(kValueTooLong, "the value for field \"" + column.name +
                                             "\" is longer than its size " +
                                             std::to_string(column.length));
}

}  // namespace

Value toColumn(const Value& v, const ColumnDefinition& column, const CodePage& codePage) {
    Value converted = convertValue(v, column.type, column.name);
    checkLength(converted, column, codePage);
    return converted;
}

Value toColumn(Value&& v, const ColumnDefinition& column, const CodePage& codePage) {
    // Here v is a named variable, so this calls the converting overload and not itself. A Null
    // needs no conversion and is passed on as it is.
    if (!v.isNull() && v.kind() != kindOfType(column.type)) return toColumn(v, column, codePage);
    checkLength(v, column, codePage);
    return std::move(v);
}

// Looks nothing up yet: generation_ starts at UINT64_MAX, which makes the first insert() call
// lookUp().
RowInserter::RowInserter(JetFile& jet, const CatalogEntry& table, std::vector<int> columns,
                         bool noteRows)
    : jet_(jet),
      tdefPage_(table.tdefPage()),
      table_(table.name),
      columns_(std::move(columns)),
      noteRows_(noteRows),
      spilledRuns_(0) {}

void RowInserter::lookUp() {
    def_ = &jet_.tableDefinition(tdefPage_, table_);
    store_ = &jet_.store(tdefPage_, table_);
    generation_ = jet_.generation();
    std::vector<bool> set(def_->columns.size(), false);
    for (int c : columns_) set.at(size_t(c)) = true;
    // Rebuilt from empty, because lookUp() runs again when the file's generation has changed.
    unset_.clear();
    for (size_t i = 0; i < set.size(); ++i)
        if (!set[i]) unset_.push_back(i);
    values_.assign(def_->columns.size(), Value());
}

void RowInserter::insert(Row& row) {
    // Must come before def_ and store_ are used, since after a change of generation the old
    // pointers may no longer hold.
    if (generation_ != jet_.generation()) lookUp();
    const CodePage& codePage = jet_.codePage();
    const std::vector<ColumnDefinition>& columns = def_->columns;
    for (size_t i : unset_)
        values_[i] = columns[i].type == DataType::Boolean ? Value::boolean(false) : Value();
    for (size_t i = 0; i < columns_.size(); ++i) {
        const ColumnDefinition& column = columns[columns_[i]];
        Value v = toColumn(std::move(row.at(i)), column, codePage);
        // A Null given to a Yes/No field is stored as False, just as when the field is given no
        // value.
        if (column.type == DataType::Boolean && v.isNull()) v = Value::boolean(false);
        values_[columns_[i]] = std::move(v);
    }
    // Counting and noting follow the write, so a row whose insert throws is in neither, and undo()
    // does not try to remove it.
    const RowId id = store_->insert(values_);
    ++count_;
    if (noteRows_) note(id);
}

void RowInserter::note(RowId id) {
    if (!runs_.empty()) {
        Run& last = runs_.back();
        // Rows 3, 4 and 5 of page 7 make one run with first 3 and count 3; row 7 or another page
        // starts a new one. The last test keeps the 16-bit count from wrapping to 0.
        if (last.page == id.page && last.first + last.count == id.row && last.count < UINT16_MAX) {
            ++last.count;
            return;
        }
    }
    // Spills only when a new run is needed, so runs_ stays within one chunk and its last run can
    // still grow.
    if (runs_.size() == kRunsPerChunk) spillRuns();
    runs_.push_back({id.page, id.row, 1});
}

void RowInserter::spillRuns() {
    std::vector<uint8_t> bytes(runs_.size() * sizeof(Run));
    // The runs are stored as raw memory and undo() copies them back the same way, so Run must stay
    // trivially copyable.
    std::memcpy(bytes.data(), runs_.data(), bytes.size());
    spilledRuns_.push_back({Value::binary(std::move(bytes))});
    runs_.clear();
}

void RowInserter::undo() {
    TableStore& store = jet_.store(tdefPage_, table_);
    auto removeRuns = [&](const std::vector<Run>& runs) {
        // The row counter is a signed int, so a run starting at slot 0 ends when it reaches -1.
        for (auto run = runs.rbegin(); run != runs.rend(); ++run)
            for (int row = run->first + run->count - 1; row >= run->first; --row)
                store.remove(RowId{run->page, uint8_t(row)});
    };
    // The runs in memory are newer than the spilled ones, so they go first, then the chunks from
    // last to first.
    removeRuns(runs_);
    runs_.clear();
    for (size_t chunk = spilledRuns_.size(); chunk-- > 0;) {
        const std::vector<uint8_t>& bytes = spilledRuns_.at(chunk).at(0).asBinary();
        std::vector<Run> runs(bytes.size() / sizeof(Run));
        std::memcpy(runs.data(), bytes.data(), runs.size() * sizeof(Run));
        removeRuns(runs);
    }
    // Emptied like runs_, so a second undo() finds nothing to remove.
    spilledRuns_ = RowStore(0);
}

}  // namespace tabrook::sql

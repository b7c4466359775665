// UndoLog: one row-store row a change, its values after four of bookkeeping.
#include "engine/sql/undo_log.h"

namespace tabrook::sql {
namespace {

// Keeps the former values of changed rows so that the changes can be reversed. note flattens each
// change into one row, the bookkeeping values first and the old values after them, and undo takes
// it apart again, so both must agree on this count and on the order. A step names its table by its
// index in tables_, which holds each table once.
constexpr size_t kBookkeeping = 4;

}  // namespace

void UndoLog::note(Change change, uint32_t tdefPage, const std::string& table, RowId id,
                   const std::vector<Value>& before) {
    size_t index = 0;
    while (index < tables_.size() && tables_[index].first != tdefPage) ++index;
    if (index == tables_.size()) tables_.emplace_back(tdefPage, table);
    Row step;
    step.reserve(kBookkeeping + before.size());
    step.push_back(Value::byte(uint8_t(change)));
    step.push_back(Value::longInt(int32_t(index)));
    step.push_back(Value::longInt(int32_t(id.page)));
    step.push_back(Value::byte(id.row));
    step.insert(step.end(), before.begin(), before.end());
    steps_.push_back(std::move(step));
}

void UndoLog::undo(JetFile& jet) {
    // The test comes before the decrement, so `i` runs from the last step down to 0 and an empty
    // log does nothing.
    for (size_t i = steps_.size(); i-- > 0;) {
        const Row& step = steps_.at(i);
        const auto& [tdefPage, table] = tables_.at(size_t(step.at(1).asLong()));
        const RowId id{uint32_t(step.at(2).asLong()), step.at(3).asByte()};
        const std::vector<Value> before(step.begin() + kBookkeeping, step.end());
        TableStore& store = jet.store(tdefPage, table);
        if (Change(step.at(0).asByte()) == Change::Updated)
            store.update(id, before);
        else
            store.insert(before);
    }
    // Emptied so that a second call does not apply the same steps again.
    steps_ = RowStore();
}

}  // namespace tabrook::sql

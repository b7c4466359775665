// JoinBatch: the outer rows kept flat (values and row ids), their probe values hashed as JoinHash
// hashes keys, and the pairs sorted on the outer row's position by the (stable) spilling sort.
#include "engine/sql/join_batch.h"

#include <algorithm>

#include "engine/sql/held_bytes.h"
#include "engine/sql/spill_sort.h"

namespace tabrook::sql {

JoinBatch::JoinBatch(bool textKeys, size_t memoryBytes)
    : textKeys_(textKeys), memoryBytes_(memoryBytes), lookup_(0, textKeys) {}

void JoinBatch::add(const Env& env, const Value& probe, const CodePage& codePage) {
    if (count_ == 0) {
        width_ = env.row.size();
        idWidth_ = env.rowIds.size();
    }
    const auto row = uint32_t(count_++);
    rows_.insert(rows_.end(), env.row.begin(), env.row.end());
    ids_.insert(ids_.end(), env.rowIds.begin(), env.rowIds.end());
    bytes_ += width_ * sizeof(Value) + idWidth_ * sizeof(RowId);
    for (const Value& v : env.row) bytes_ += ownedBytes(v);
    switch (lookup_.classify(probe)) {
        case JoinHash::Probe::Lookup:
            lookup_.add(RowId{}, {}, probe, codePage);
            lookupRow_.push_back(row);
            bytes_ += sizeof(uint32_t);
            break;
        case JoinHash::Probe::EveryRow:
            everyRow_.push_back(row);
            bytes_ += sizeof(uint32_t);
            break;
        case JoinHash::Probe::NoMatch:
            break;
    }
}

void JoinBatch::restore(size_t row, Env& env) const {
    const auto values = rows_.begin() + ptrdiff_t(row * width_);
    std::copy(values, values + ptrdiff_t(width_), env.row.begin());
    const auto ids = ids_.begin() + ptrdiff_t(row * idWidth_);
    std::copy(ids, ids + ptrdiff_t(idWidth_), env.rowIds.begin());
}

void JoinBatch::join(const InnerScan& scan, size_t sortMemory, const CodePage& codePage,
                     const std::function<void(size_t outer, const Value* inner, RowId id)>& pair) {
    lookup_.seal();
    // Pairs are added inner row by inner row; the stable sort on the outer row keeps each outer
    // row's inner rows in the scan's order.
    SpillingSorter pairs([](const Row& a, const Row& b) { return a[0].asLong() < b[0].asLong(); },
                         sortMemory);
    auto addPair = [&](uint32_t outer, const Row& values, RowId id) {
        Row paired;
        paired.reserve(values.size() + 1);
        paired.push_back(Value::longInt(int32_t(outer)));
        paired.insert(paired.end(), values.begin(), values.end());
        pairs.add(std::move(paired), id);
    };
    scan([&](RowId id, Row&& values, size_t keyIndex) {
        const Value& key = values[keyIndex];
        if (lookup_.rows() > 0 && lookup_.classify(key) == JoinHash::Probe::Lookup)
            lookup_.forEachMatch(key, codePage,
                                 [&](size_t entry) { addPair(lookupRow_[entry], values, id); });
        for (uint32_t outer : everyRow_) addPair(outer, values, id);
    });
    pairs.drain([&](Row& paired, RowId id) {
        pair(size_t(paired[0].asLong()), paired.data() + 1, id);
        return true;
    });
}

void JoinBatch::clear() {
    rows_.clear();
    ids_.clear();
    count_ = 0;
    lookup_ = JoinHash(0, textKeys_);
    lookupRow_.clear();
    everyRow_.clear();
    bytes_ = 0;
}

}  // namespace tabrook::sql

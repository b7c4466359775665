// JoinHash: keys as `=` compares them, the open-addressing table of number keys (linear probing,
// at most half full) and the multimap of text keys.
#include "engine/sql/join_hash.h"

#include "engine/sql/equality_key.h"
#include "engine/sql/held_bytes.h"
#include "engine/storage/text_sort.h"
#include "engine/value/engine_error.h"

namespace tabrook::sql {

// Collects rows under their join key so that a probe value finds its equals without a full scan.
// add stores a row and files a text key at once but only queues a number key; seal then builds the
// number table from that queue, so it has to follow the last add. classify tells the caller
// whether a probe can be looked up, matches nothing or must be tested against every row. Number
// kinds meet as double, so Integer 5 and Currency 5 share a key.
std::optional<double> JoinHash::numberOf(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Boolean:
            return v.asBoolean() ? -1 : 0;
        case Value::Kind::Byte:
            return v.asByte();
        case Value::Kind::Integer:
            return v.asInteger();
        case Value::Kind::Long:
            return v.asLong();
        case Value::Kind::Currency:
            return double(v.asCurrency().scaled) / 10000.0;
        case Value::Kind::Single:
            return v.asSingle();
        case Value::Kind::Double:
            return v.asDouble();
        case Value::Kind::Date:
            return v.asDate().days;
        default:
            return std::nullopt;
    }
}

// The value must be one numberOf can convert, since the result is dereferenced unchecked.
uint64_t JoinHash::numberBits(const Value& v) {
    return equalNumberBits(*numberOf(v));
}

uint64_t JoinHash::hashOf(uint64_t bits) {
    return mixBits(bits);
}

std::optional<std::string> JoinHash::textKey(const Value& v, const CodePage& codePage) {
    if (v.kind() != Value::Kind::Text) return std::nullopt;
    try {
        // The prefixes keep the two forms apart: a sort key can never equal the raw text used when
        // the code page cannot encode a value.
        return "t" + textSortKey(codePage.encode(v.asText()));
    } catch (const EngineError&) {
        return "r" + v.asText();
    }
}

void JoinHash::add(RowId id, std::vector<Value>&& values, const Value& key,
                   const CodePage& codePage) {
    const auto row = uint32_t(ids_.size());
    ids_.push_back(id);
    // Two slots are charged per row because seal keeps the table at most half full.
    bytes_ += sizeof(RowId) + width_ * sizeof(Value) + sizeof(Slot) * 2 + sizeof(uint32_t);
    for (Value& v : values) {
        bytes_ += ownedBytes(v);
        values_.push_back(std::move(v));
    }
    if (textKeys_) {
        // An empty entry keeps the queue in step with ids_, since seal looks keys up by row
        // number.
        pendingNumbers_.emplace_back();
        if (auto text = textKey(key, codePage)) {
            bytes_ += text->size() + 64;
            texts_.emplace(std::move(*text), row);
        }
    } else {
        // A key without a number, such as Null, stays out of the table, but its row is still
        // stored.
        pendingNumbers_.push_back(numberOf(key) ? std::optional(numberBits(key)) : std::nullopt);
    }
}

void JoinHash::seal() {
    // A power of two lets mask_ replace a modulo, and the free half guarantees that probing meets
    // an empty slot: 100 rows get 256 slots.
    size_t capacity = 16;
    while (capacity < 2 * ids_.size()) capacity *= 2;
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    sameKeyNext_.assign(ids_.size(), kNone);
    // Rows go in last to first, each in front of its key's chain: the chains end in row order.
    for (size_t r = ids_.size(); r-- > 0;) {
        if (!pendingNumbers_[r]) continue;
        const uint64_t bits = *pendingNumbers_[r];
        for (size_t at = hashOf(bits) & mask_;; at = (at + 1) & mask_) {
            Slot& slot = slots_[at];
            // Steps past slots held by other keys and stops at an empty one or at this key's own.
            if (slot.first != kNone && slot.bits != bits) continue;
            // With rows 2 and 5 under one key, 5 goes in first, then 2 takes the slot and points
            // to 5.
            sameKeyNext_[r] = slot.first;
            slot.bits = bits;
            slot.first = uint32_t(r);
            break;
        }
    }
    pendingNumbers_.clear();
    pendingNumbers_.shrink_to_fit();
}

JoinHash::Probe JoinHash::classify(const Value& probe) const {
    if (probe.isNull()) return Probe::NoMatch;  // = Null is never true
    const bool text = probe.kind() == Value::Kind::Text;
    if (text != textKeys_) return Probe::EveryRow;  // compared across kinds: each row is tested
    // A probe such as Binary or GUID has no number to hash, so it is left to the row-by-row test.
    if (!text && !numberOf(probe)) return Probe::EveryRow;
    return Probe::Lookup;
}

}  // namespace tabrook::sql

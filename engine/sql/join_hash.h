// JoinHash: a table's rows read once for a hash join, hashed on one field as `=` compares it
// (numbers of every kind by value, text by its sort key, case-insensitive). Number keys lie in a
// flat open-addressing table and the rows' values in one array, so a probe touches few cache
// lines and allocates nothing; rows with equal keys are found in the order they were added.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/storage/bytes.h"
#include "engine/storage/code_page.h"
#include "engine/value/value.h"

namespace tabrook::sql {

class JoinHash {
  public:
    // `width` values a row; `textKeys`: the hashed field is Text or Memo.
    JoinHash(size_t width, bool textKeys) : width_(width), textKeys_(textKeys) {}

    // Adds a row (its `width` values); `key` is the hashed field's value.
    void add(RowId id, std::vector<Value>&& values, const Value& key, const CodePage& codePage);
    // Builds the lookup over the rows added; call once, after the last add.
    void seal();

    size_t rows() const { return ids_.size(); }
    RowId id(size_t row) const { return ids_[row]; }
    const Value* values(size_t row) const { return values_.data() + row * width_; }

    // Whether `probe` can be looked up: false when it has no key (Null, Binary, GUID) or is text
    // against number keys or a number against text keys (then every row must be tested).
    enum class Probe { Lookup, NoMatch, EveryRow };
    Probe classify(const Value& probe) const;
    // The rows whose key equals `probe` (classified Lookup), in the order they were added.
    template <typename F>
    void forEachMatch(const Value& probe, const CodePage& codePage, F&& f) const {
        if (!textKeys_) {
            const uint64_t bits = numberBits(probe);
            for (size_t at = hashOf(bits) & mask_;; at = (at + 1) & mask_) {
                const Slot& slot = slots_[at];
                if (slot.first == kNone) return;
                if (slot.bits != bits) continue;
                for (uint32_t r = slot.first; r != kNone; r = sameKeyNext_[r]) f(size_t(r));
                return;
            }
        }
        const auto key = textKey(probe, codePage);
        auto [from, to] = texts_.equal_range(*key);
        std::vector<uint32_t> rows;
        for (auto it = from; it != to; ++it) rows.push_back(it->second);
        std::sort(rows.begin(), rows.end());
        for (uint32_t r : rows) f(size_t(r));
    }

    // Roughly the bytes held.
    size_t bytes() const { return bytes_; }

  private:
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Slot {
        uint64_t bits = 0;
        uint32_t first = kNone;
    };
    static std::optional<double> numberOf(const Value& v);
    static uint64_t numberBits(const Value& v);  // v has a number
    static uint64_t hashOf(uint64_t bits);
    static std::optional<std::string> textKey(const Value& v, const CodePage& codePage);

    size_t width_;
    bool textKeys_;
    std::vector<RowId> ids_;
    std::vector<Value> values_;
    std::vector<std::optional<uint64_t>> pendingNumbers_;  // each row's number key until seal()
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    std::vector<uint32_t> sameKeyNext_;  // per row: the next row with the same number key
    std::unordered_multimap<std::string, uint32_t> texts_;
    size_t bytes_ = 0;
};

}  // namespace tabrook::sql

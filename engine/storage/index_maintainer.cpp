// IndexMaintainer: checks, entry changes per real index, and the statistics blocks in the tdef.
#include "engine/storage/index_maintainer.h"

#include <algorithm>
#include <cmath>

#include "engine/storage/bytes.h"
#include "engine/storage/index_page.h"
#include "engine/storage/index_tree.h"
#include "engine/storage/row_decoder.h"
#include "engine/storage/table_scan.h"
#include "engine/value/engine_error.h"
#include "engine/value/text_form.h"

namespace tabrook {
namespace {

// Carries row changes into a table's real indexes. The constructor works out each index's key
// positions once; checkInsert and checkUpdate then make the refusals, and inserted, updated and
// removed change the trees. The changing methods do not repeat the checks, so the matching check
// has to come first. CheckedInsert hands the keys and searched leaves from checkInsert to
// inserted, while updates encode their keys again. A key new to its tree also raises the
// distinct-key count, in the cached definition and in the tdef page.
constexpr int kDuplicateKey = 3022;
constexpr int kNullInRequiredIndex = 3058;
constexpr int kKeyTooLong = 3047;
// The count for index r is at 2B hex + 8 * r + 4, so index 0 has it at byte 47 and index 2 at byte
// 63.
constexpr size_t kStatisticsAt = 0x2B;  // one 8-byte block per real index in the tdef stream
constexpr size_t kDistinctKeys = 4;     // its second u32
constexpr size_t kTdefHeader = 8;
constexpr size_t kNextTdefAt = 4;

// Whether two values are the same to the last bit: 0.0 and -0.0 compare equal but are keyed apart.
bool identical(const Value& a, const Value& b) {
    // A false answer costs the callers only a comparison of encoded keys, but a wrong true would
    // make them skip the index and leave its old entry in place.
    if (!(a == b)) return false;
    if (a.kind() == Value::Kind::Double)
        return std::signbit(a.asDouble()) == std::signbit(b.asDouble());
    if (a.kind() == Value::Kind::Single)
        return std::signbit(a.asSingle()) == std::signbit(b.asSingle());
    return true;
}

}  // namespace

// positions_ and primary_ run parallel to table_.realIndexes and are filled only here, so an
// object made before an index was added or dropped no longer fits the table. The space, table and
// code page are held by reference and must outlive it.
IndexMaintainer::IndexMaintainer(PageSpace& space, TableDefinition& table, const CodePage& codePage)
    : space_(space), table_(table), codePage_(codePage) {
    for (size_t r = 0; r < table_.realIndexes.size(); ++r) {
        positions_.push_back(keyColumnPositions(table_, table_.realIndexes[r]));
        primary_.push_back(isPrimaryKey(r));
        for (size_t position : positions_.back())
            if (std::find(indexedColumns_.begin(), indexedColumns_.end(), position) ==
                indexedColumns_.end())
                indexedColumns_.push_back(position);
    }
}

std::vector<Value> IndexMaintainer::keyValues(const std::vector<Value>& values) const {
    if (indexedColumns_.empty()) return {};  // nothing reads them
    // Full table width, so descriptor positions still work as subscripts; the columns left out
    // stay Null.
    std::vector<Value> kept(table_.columns.size());
    for (size_t position : indexedColumns_) kept[position] = values.at(position);
    return kept;
}

std::vector<Value> IndexMaintainer::storedKeyValues(RowId home) {
    std::vector<Value> values(table_.columns.size());
    if (indexedColumns_.empty()) return values;
    PageRef holder;
    uint32_t page = 0;
    RowDecoder decoder(table_, codePage_, space_.pager());
    decoder.load(fetchTableRow(space_.pager(), table_, home, holder, page), page);
    // Decodes just the indexed columns; the result has the same shape as that of keyValues and can
    // serve as a `before` row.
    for (size_t position : indexedColumns_) values[position] = decoder.value(position);
    return values;
}

std::optional<IndexKey> IndexMaintainer::keyOf(size_t r, const std::vector<Value>& values) const {
    const RealIndexDefinition& index = table_.realIndexes[r];
    // No key means that the index skips the row, which callers must keep apart from a key that
    // exists.
    if (!indexHoldsRow(table_, index, values)) return std::nullopt;
    return encodeIndexKey(table_, index, positions_[r], values, codePage_);
}

bool IndexMaintainer::keyColumnsUnchanged(size_t r, const std::vector<Value>& before,
                                          const std::vector<Value>& after) const {
    // Comparing values first spares encoding two keys for each index the update does not touch.
    for (size_t position : positions_[r])
        if (!identical(before.at(position), after.at(position))) return false;
    return true;
}

std::string IndexMaintainer::indexName(size_t r) const {
    const LogicalIndexDefinition* chosen = nullptr;
    for (const auto& logical : table_.logicalIndexes)
        if (logical.realIndex == r && (!chosen || logical.kind == 1)) chosen = &logical;
    return chosen ? chosen->name : "index " + std::to_string(r);
}

bool IndexMaintainer::isPrimaryKey(size_t r) const {
    return std::any_of(
        table_.logicalIndexes.begin(), table_.logicalIndexes.end(),
        [&](const auto& logical) { return logical.realIndex == r && logical.kind == 1; });
}

// A unique index compares whole keys; a key with a Null column collides with nothing.
uint32_t IndexMaintainer::checkKey(size_t r, const std::vector<Value>& values,
                                   const std::optional<IndexKey>& key) {
    const RealIndexDefinition& index = table_.realIndexes[r];
    const std::vector<size_t>& positions = positions_[r];
    const bool primary = primary_[r];
    // A primary key refuses Nulls even when its Required flag is not set. This test comes before
    // the early return below, so it also covers indexes that are not unique.
    if ((index.flags & indexflag::Required) || primary)
        for (size_t position : positions)
            if (table_.columns[position].type != DataType::Boolean && values[position].isNull())
                throw EngineError(kNullInRequiredIndex,
                                  "the field \"" + table_.columns[position].name +
                                      "\" cannot be Null: it is part of the " +
                                      (primary ? "primary key \"" : "required index \"") +
                                      indexName(r) + "\" of table \"" + table_.name + "\"");
    // A row the index skips has no key and so cannot be too long.
    if (key && key->size() > kMaxIndexKeyLength)
        throw EngineError(kKeyTooLong, "the key of index \"" + indexName(r) + "\" of table \"" +
                                           table_.name + "\" is " + std::to_string(key->size()) +
                                           " bytes long, more than the " +
                                           std::to_string(kMaxIndexKeyLength) +
                                           " an index entry can hold");
    // A return of 0 means that no search was made, and addEntry takes 0 as no leaf known.
    if (!(index.flags & indexflag::Unique) || !key || keyHasNull(table_, positions, values))
        return 0;
    IndexTree tree(space_, table_.tdefPage, index.rootPage, index.mapPointer, table_.name);
    uint32_t leaf = 0;
    // When the key is absent, the leaf the search ended on is returned so that the insert can
    // start there.
    if (!tree.containsKey(*key, &leaf)) return leaf;
    std::string shown;
    // Values of a key with several columns are joined in key order, for example 'Smith, 5'.
    for (size_t position : positions)
        shown += (shown.empty() ? "" : ", ") + textOf(values[position]);
    throw EngineError(kDuplicateKey, "the value '" + shown + "' is already in the unique index \"" +
                                         indexName(r) + "\" of table \"" + table_.name + "\"");
}

CheckedInsert IndexMaintainer::checkInsert(const std::vector<Value>& values) {
    CheckedInsert checked;
    checked.keys.reserve(table_.realIndexes.size());
    checked.leaves.reserve(table_.realIndexes.size());
    // Both lists get an element for each index, even for a skipped row, so r fits either. All
    // indexes are checked before any entry is written: a refusal by the last one leaves the
    // earlier ones unchanged.
    for (size_t r = 0; r < table_.realIndexes.size(); ++r) {
        checked.keys.push_back(keyOf(r, values));
        checked.leaves.push_back(checkKey(r, values, checked.keys.back()));
    }
    return checked;
}

void IndexMaintainer::checkUpdate(const std::vector<Value>& before,
                                  const std::vector<Value>& after) {
    for (size_t r = 0; r < table_.realIndexes.size(); ++r) {
        if (keyColumnsUnchanged(r, before, after)) continue;
        const auto key = keyOf(r, after);
        // A key that stays the same must not be checked, because the row's own entry would be
        // reported as a duplicate. Different values can share a key: a Null Boolean and False both
        // encode as 7F FF.
        if (key != keyOf(r, before)) checkKey(r, after, key);
    }
}

void IndexMaintainer::addEntry(size_t r, const IndexKey& key, RowId home, uint32_t leafHint) {
    RealIndexDefinition& index = table_.realIndexes[r];
    IndexTree tree(space_, table_.tdefPage, index.rootPage, index.mapPointer, table_.name);
    // insert returns whether the key was already there, so a second row with the same key adds an
    // entry but leaves the count alone.
    const bool newKey = !tree.insert(IndexEntry::make(key, home), leafHint);
    if (newKey) {
        // The cached count must be raised first, since writeStatistics takes the value from there.
        ++index.distinctKeys;
        writeStatistics(r);
    }
}

// The entry is found by its key and home slot together, so other rows with the same key keep
// theirs. The distinct-key count is not changed here.
void IndexMaintainer::removeEntry(size_t r, const IndexKey& key, RowId home) {
    const RealIndexDefinition& index = table_.realIndexes[r];
    IndexTree(space_, table_.tdefPage, index.rootPage, index.mapPointer, table_.name)
        .remove(IndexEntry::make(key, home));
}

void IndexMaintainer::inserted(RowId home, const CheckedInsert& checked) {
    // Indexes that skip the row have no key and are passed over. The leaf found by the check goes
    // along as a hint.
    for (size_t r = 0; r < table_.realIndexes.size() && r < checked.keys.size(); ++r)
        if (checked.keys[r]) addEntry(r, *checked.keys[r], home, checked.leaves[r]);
}

void IndexMaintainer::updated(RowId home, const std::vector<Value>& before,
                              const std::vector<Value>& after) {
    for (size_t r = 0; r < table_.realIndexes.size(); ++r) {
        if (keyColumnsUnchanged(r, before, after)) continue;
        const auto oldKey = keyOf(r, before);
        const auto newKey = keyOf(r, after);
        if (oldKey == newKey) continue;
        // Either key may be missing: when an index that ignores nulls sees its single column go
        // from Null to 5, there is only an entry to add. No leaf was kept by checkUpdate, so
        // addEntry runs without a hint.
        if (oldKey) removeEntry(r, *oldKey, home);
        if (newKey) addEntry(r, *newKey, home);
    }
}

// `values` must be the row as it was indexed, because the keys are encoded again to find the
// entries. A caller using storedKeyValues has to read them while the row still exists.
void IndexMaintainer::removed(RowId home, const std::vector<Value>& values) {
    for (size_t r = 0; r < table_.realIndexes.size(); ++r)
        if (const auto key = keyOf(r, values)) removeEntry(r, *key, home);
}

// The distinct-key count of real index r, at its place in the tdef stream (which may lie on a
// continuation page once there are many indexes).
void IndexMaintainer::writeStatistics(size_t r) {
    Pager& pager = space_.pager();
    const uint32_t value = table_.realIndexes[r].distinctKeys;
    const size_t offset = kStatisticsAt + 8 * r + kDistinctKeys;
    // Applies when all four bytes lie on the first page; a count that crosses its end takes the
    // loop below.
    if (offset + 4 <= kPageSize) {
        writeU32(pager.modify(table_.tdefPage).data() + offset, value);
        return;
    }
    // Goes byte by byte because the count may be split between two pages, each byte finding its
    // own page and offset.
    for (size_t i = 0; i < 4; ++i) {
        size_t at = offset + i;
        uint32_t page = table_.tdefPage;
        if (at >= kPageSize) {
            // A continuation page carries kPageSize - 8 bytes of the stream after its header.
            // Stream offset kPageSize is therefore byte 8 of continuation 0.
            const size_t continuation = (at - kPageSize) / (kPageSize - kTdefHeader);
            at = kTdefHeader + (at - kPageSize) % (kPageSize - kTdefHeader);
            // Continuation 0 is already one link away from the first page, hence <=. Each step
            // reads the next page's number from the page just reached.
            for (size_t k = 0; k <= continuation; ++k) {
                page = readU32(pager.page(page, {table_.name, page})->data() + kNextTdefAt);
                if (page == 0)
                    raiseDamage({table_.name, table_.tdefPage},
                                "the table definition ends before its statistics");
            }
        }
        // The low byte goes first: a count of 258 is stored as 02 01 00 00.
        pager.modify(page)[at] = uint8_t(value >> (8 * i));
    }
}

}  // namespace tabrook

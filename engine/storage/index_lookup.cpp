// Index lookups: descend to the lower bound, then walk the leaves until the upper bound.
#include "engine/storage/index_lookup.h"

#include <algorithm>
#include <set>

#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

// Finds entries by key range. leafFor goes down from the root to the leaf where the lower bound
// starts, indexRange filters entries along the leaf chain until one passes the upper bound, and
// rangeRows and lookupRows reduce the result to row ids. Bounds are key prefixes, which
// encodeKeyPrefix can build and comparePrefix judges. Page numbers that form a cycle end in
// raiseDamage, through this depth limit on the way down and a set of visited leaves along the
// chain.
constexpr int kMaxDepth = 32;

IndexPage readPage(Pager& pager, uint32_t number, const DamageSite& site) {
    return decodeIndexPage(*pager.page(number, {site.table, number}), number, site);
}

// The leaf holding the first entry >= target: on each intermediate page the first entry whose
// bytes are >= target, else the tail.
std::pair<uint32_t, IndexPage> leafFor(Pager& pager, uint32_t root, std::span<const uint8_t> target,
                                       const DamageSite& site) {
    uint32_t number = root;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        IndexPage page = readPage(pager, number, site);
        if (page.leaf) return {number, std::move(page)};
        // With children ending at 20 and 40, target 30 goes to the second child and 50 to the
        // tail. A prefix sorts before longer bytes that start with it, so the descent reaches the
        // first match, and an empty target takes the first entry's child.
        auto it = std::find_if(page.entries.begin(), page.entries.end(), [&](const IndexEntry& e) {
            return !std::lexicographical_compare(e.bytes.begin(), e.bytes.end(), target.begin(), target.end());
        });
        number = it == page.entries.end() ? page.tail : it->child;
        if (number == 0) raiseDamage(site, "an intermediate index page has no child to follow");
    }
    raiseDamage(site, "an index tree is deeper than any this engine writes");
}

}  // namespace

IndexKey encodeKeyPrefix(const TableDefinition& table, const RealIndexDefinition& index,
                         const std::vector<Value>& values, const CodePage& codePage) {
    if (values.size() > index.columns.size())
        throw EngineError(3001, "the index of table '" + table.name + "' has " + std::to_string(index.columns.size()) +
                                    " fields, but " + std::to_string(values.size()) + " values were given");
    IndexKey key;
    // Fewer values than key columns are fine; no values at all give an empty prefix, which matches
    // any key.
    for (size_t i = 0; i < values.size(); ++i) {
        const ColumnDefinition* column = table.columnByNumber(index.columns[i].columnNumber);
        if (!column) raiseDamage({table.name, int64_t(table.tdefPage)}, "an index names a column the table lacks");
        appendKeySegment(key, column->type, index.columns[i].ascending, values[i], codePage);
    }
    return key;
}

int comparePrefix(std::span<const uint8_t> key, std::span<const uint8_t> prefix) {
    const size_t n = std::min(key.size(), prefix.size());
    for (size_t i = 0; i < n; ++i)
        if (key[i] != prefix[i]) return key[i] < prefix[i] ? -1 : 1;
    // Not a symmetric comparison: key 7F 80 05 against prefix 7F 80 gives 0, but key 7F against
    // that prefix gives -1.
    return key.size() < prefix.size() ? -1 : 0;
}

std::vector<IndexEntry> indexRange(Pager& pager, const TableDefinition& table, size_t realIndex,
                                   const std::optional<KeyBound>& low, const std::optional<KeyBound>& high) {
    const RealIndexDefinition& index = table.realIndexes.at(realIndex);
    const DamageSite site{table.name, int64_t(index.rootPage)};
    const IndexKey start = low ? low->prefix : IndexKey{};
    auto [number, page] = leafFor(pager, index.rootPage, start, site);
    std::vector<IndexEntry> found;
    // The first leaf is entered at once, so a chain leading back to it is caught as well.
    std::set<uint32_t> seen{number};
    while (true) {
        for (IndexEntry& entry : page.entries) {
            if (low) {
                const int c = comparePrefix(entry.key(), low->prefix);
                // The first leaf can also hold entries below the bound. An exclusive bound skips
                // all keys starting with its prefix, even across several leaves.
                if (c < 0 || (c == 0 && !low->inclusive)) continue;
            }
            if (high) {
                const int c = comparePrefix(entry.key(), high->prefix);
                // Entries come in key order, so the first one past the bound ends the search.
                if (c > 0 || (c == 0 && !high->inclusive)) return found;
            }
            found.push_back(std::move(entry));
        }
        if (page.next == 0) return found;
        if (!seen.insert(page.next).second) raiseDamage(site, "an index's leaf chain loops");
        number = page.next;
        page = readPage(pager, number, site);
        if (!page.leaf) raiseDamage(site, "an index's leaf chain leads to an intermediate page");
    }
}

std::vector<RowId> rangeRows(Pager& pager, const TableDefinition& table, size_t realIndex,
                             const std::optional<KeyBound>& low, const std::optional<KeyBound>& high) {
    std::vector<RowId> rows;
    for (const IndexEntry& entry : indexRange(pager, table, realIndex, low, high)) rows.push_back(entry.row());
    return rows;
}

std::vector<RowId> lookupRows(Pager& pager, const TableDefinition& table, size_t realIndex, const IndexKey& prefix) {
    // The same inclusive bound on both sides keeps just the entries for which comparePrefix gives
    // 0.
    const KeyBound bound{prefix, true};
    return rangeRows(pager, table, realIndex, bound, bound);
}

}  // namespace tabrook

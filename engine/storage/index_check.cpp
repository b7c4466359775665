// The index checks: one pass over the tree level by level, the maps, and the rows' entries.
#include "engine/storage/index_check.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "engine/storage/index_key.h"
#include "engine/storage/index_tree.h"
#include "engine/storage/page_allocator.h"
#include "engine/storage/row_decoder.h"
#include "engine/storage/table_scan.h"
#include "engine/storage/usage_map.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

using namespace indexpage;


// Checks a stored index in two separate ways and returns the findings as text. TreeCheck walks the
// tree from the root, loads one level at a time through the sibling links as LevelPage values,
// compares it with the level above, and then sets the pages it reached against the usage maps. The
// entry check compares a summary of the stored entries with one of keys rebuilt from the table's
// rows, and lists both sets in full only when they differ.
struct LevelPage {
    uint32_t number;
    IndexPage page;
};

// Several logical indexes can share one real index, so all their names are joined, as in: index 2
// (A,B) of T.
std::string indexName(const TableDefinition& table, size_t realIndex) {
    std::string names;
    for (const auto& logical : table.logicalIndexes)
        if (logical.realIndex == realIndex) names += (names.empty() ? "" : ",") + logical.name;
    return "index " + std::to_string(realIndex) + (names.empty() ? "" : " (" + names + ")") + " of " + table.name;
}

// Checks one index. Most findings are reported and the walk goes on; a thrown EngineError means
// the structure cannot be followed any further and ends it.
class TreeCheck {
public:
    TreeCheck(Pager& pager, const TableDefinition& table, size_t realIndex)
        : pager_(pager), table_(table), index_(table.realIndexes.at(realIndex)), name_(indexName(table, realIndex)) {}

    // The maps come second because they are compared with seen_, which the walk fills. When the
    // walk throws, the map check is skipped, and the error's text joins the findings made so far.
    std::vector<std::string> run() {
        try {
            walkLevels();
            checkMaps();
        } catch (const EngineError& e) {
            report(e.text);
        }
        return problems_;
    }

private:
    void report(const std::string& what) { problems_.push_back(name_ + ": " + what); }
    std::string at(uint32_t page) { return "page " + std::to_string(page); }

    IndexPage read(uint32_t number) {
        PageRef bytes = pager_.page(number, {table_.name, number});
        IndexPage page = decodeIndexPage(*bytes, number, {table_.name, number});
        if ((*bytes)[1] != 0x01) report(at(number) + " has byte 1 = " + std::to_string((*bytes)[1]));
        if ((*bytes)[kLevelAt] != (page.leaf ? 0 : 1)) report(at(number) + " has a wrong byte 0x15");
        const size_t prefix = (*bytes)[kPrefixAt];
        // A page's prefix may be no longer than what its entries share. A single entry can share
        // its whole length, an empty page nothing.
        const size_t limit = page.entries.size() >= 2 ? commonPrefix(page)
                             : page.entries.empty() ? 0 : page.entries[0].bytes.size();
        if (prefix > limit) report(at(number) + " has prefix " + std::to_string(prefix) + " beyond the common prefix");
        if (page.owner != table_.tdefPage) report(at(number) + " belongs to page " + std::to_string(page.owner));
        // Links that lead back to an earlier page would keep the walk going for ever, so a second
        // visit throws instead of being reported. The set spans the whole tree, so a page used on
        // two levels is caught as well.
        if (!seen_.insert(number).second) throw EngineError(err::DamagedFile, at(number) + " is reached twice");
        return page;
    }

    // The chain of a level from its first page.
    std::vector<LevelPage> chain(uint32_t first) {
        if (first == 0) throw EngineError(err::DamagedFile, "a level of the tree begins at page 0, which holds none");
        std::vector<LevelPage> level;
        // The first page must name 0 as its previous page. For a chain of 7, 9 and 12 the expected
        // values are 0, 7 and 9.
        uint32_t previous = 0;
        for (uint32_t number = first; number != 0;) {
            LevelPage entry{number, read(number)};
            if (entry.page.previous != previous)
                report(at(number) + " names " + std::to_string(entry.page.previous) + " as previous, not " +
                       std::to_string(previous));
            // Taken from the page just read, not from its links, so one wrong previous link gives
            // one message and does not upset the pages after it.
            previous = number;
            number = entry.page.next;
            level.push_back(std::move(entry));
        }
        return level;
    }

    // Goes down from the root holding at most two levels, the current one and the one below it.
    // The kind of a level's first page decides whether the walk ends there.
    void walkLevels() {
        std::vector<LevelPage> level = chain(index_.rootPage);
        if (level.size() != 1) report("the root " + at(index_.rootPage) + " has neighbours");
        while (true) {
            const bool leaf = level.front().page.leaf;
            // These live outside the page loop, so the first entry of a page is also compared with
            // the last entry of the page before it.
            std::vector<uint8_t> last;
            bool any = false;
            for (const auto& [number, page] : level) {
                if (page.leaf != leaf) report(at(number) + " is not of its level's kind");
                for (const IndexEntry& entry : page.entries) {
                    // The bytes include the row pointer, so equal keys of different rows still
                    // differ and the order must be strict even where keys may repeat.
                    if (any && !(last < entry.bytes)) report(at(number) + " holds entries out of order");
                    // In sorted order equal keys are neighbours, so looking at the entry before is
                    // enough. Its key is last without the row pointer, hence the length test ahead
                    // of the byte comparison. Keys holding Null may repeat in a unique index.
                    if (any && leaf && (index_.flags & indexflag::Unique) && entry.key().size() + kRowPointerSize == last.size() &&
                        std::equal(entry.key().begin(), entry.key().end(), last.begin()) &&
                        !keyBytesHoldNull(table_, index_, entry.key()))
                        report(at(number) + " holds a duplicate key " + hexBytes(entry.key()) + " in a unique index");
                    last = entry.bytes;
                    any = true;
                }
            }
            if (leaf) return;
            const auto& front = level.front().page;
            // A page without entries has its tail as its one child.
            const uint32_t first = front.entries.empty() ? front.tail : front.entries.front().child;
            std::vector<LevelPage> below = chain(first);
            checkParentLevel(level, below);
            level = std::move(below);
        }
    }

    // Children in entry order, then the tail, are the level below; entries copy their children's
    // last entries; every tail names the last page below.
    void checkParentLevel(const std::vector<LevelPage>& level, const std::vector<LevelPage>& below) {
        // Gathers the entries of all pages from left to right, so that reference i should belong
        // to page i of the level below.
        std::vector<const IndexEntry*> references;
        for (size_t i = 0; i < level.size(); ++i) {
            const auto& [number, page] = level[i];
            if (page.entries.empty() && i + 1 < level.size()) report(at(number) + " has no entries but is not last");
            if (page.tail != below.back().number)
                report(at(number) + " has tail " + std::to_string(page.tail) + ", not the last page " +
                       std::to_string(below.back().number));
            for (const IndexEntry& entry : page.entries) references.push_back(&entry);
        }
        // The last page below is reached by the tail and has no entry: four pages need three
        // entries. With any other count, pairing by position would blame the wrong pages, so the
        // check stops here.
        if (references.size() + 1 != below.size()) {
            report("the level above " + at(below.front().number) + " names " + std::to_string(references.size()) +
                   " children for " + std::to_string(below.size()) + " pages");
            return;
        }
        for (size_t i = 0; i < references.size(); ++i) {
            const IndexEntry& entry = *references[i];
            if (entry.child != below[i].number) {
                report("an intermediate entry names " + at(entry.child) + " where the chain has " + at(below[i].number));
                // The bytes would be compared with those of a different page, which would only add
                // a misleading second message.
                continue;
            }
            const auto& childEntries = below[i].page.entries;
            // An empty child counts as a mismatch, and testing for it first keeps back() from
            // being called on an empty list.
            if (childEntries.empty() || childEntries.back().bytes != entry.bytes)
                report("the entry for " + at(entry.child) + " is not a copy of its last entry");
        }
    }

    // Compares in both directions: pages of the tree that the index's map lacks, and mapped pages
    // that the tree does not reach.
    void checkMaps() {
        const auto mapped = readUsageMap(pager_, index_.mapPointer, {table_.name, -1});
        const std::set<uint32_t> inMap(mapped.begin(), mapped.end());
        for (uint32_t page : seen_)
            if (!inMap.count(page)) report(at(page) + " is not in the index's usage map");
        for (uint32_t page : inMap)
            if (!seen_.count(page)) report(at(page) + " is in the index's usage map but not in its tree");
        PageAllocator allocator(pager_);
        for (uint32_t page : seen_)
            if (allocator.isFree(page)) report(at(page) + " is marked free in the global usage map");
    }

    Pager& pager_;
    const TableDefinition& table_;
    const RealIndexDefinition& index_;
    std::string name_;
    std::set<uint32_t> seen_;
    std::vector<std::string> problems_;
};

// An order-free summary of a set of entries: their count and two sums of differently seeded
// hashes of their bytes. Equal sets give equal summaries; unequal ones differ but for a chance
// of about 2^-128.
struct EntrySummary {
    uint64_t count = 0;
    uint64_t sumA = 0;
    uint64_t sumB = 0;

    // Adding the hashes makes the order irrelevant, and overflow wraps alike on both sides. With
    // XOR in place of the sums, an entry present twice would cancel itself out.
    void add(std::span<const uint8_t> bytes) {
        uint64_t a = 0xcbf29ce484222325ull, b = 0x9e3779b97f4a7c15ull ^ bytes.size();
        for (uint8_t byte : bytes) {
            a = (a ^ byte) * 0x100000001b3ull;
            b = (b + byte) * 0xff51afd7ed558ccdull;
            // Multiplication carries changes only towards higher bits; the shift brings them back
            // down to the low ones.
            b ^= b >> 29;
        }
        ++count;
        sumA += a ^ (a >> 31);
        sumB += b;
    }
    bool operator==(const EntrySummary&) const = default;
};

// Whether the tree holds exactly the expected entries in order, read without holding either set:
// the stored entries must rise strictly and sum up as the rows' keys do.
bool entriesMatch(Pager& pager, const TableDefinition& table, size_t realIndex, const CodePage& codePage) {
    const RealIndexDefinition& index = table.realIndexes.at(realIndex);
    EntrySummary stored;
    std::vector<uint8_t> previous;
    bool rising = true;
    forEachIndexEntry(pager, index.rootPage, {table.name, -1}, [&](IndexEntry& entry) {
        // The summary cannot see order, so it is tested here. Being strict, the test also rules
        // out an entry stored twice.
        if (stored.count > 0 && !(previous < entry.bytes)) rising = false;
        stored.add(entry.bytes);
        // Moved last, because the comparison and the hash above still need the bytes.
        previous = std::move(entry.bytes);
    });
    // Entries out of order are already a mismatch, so the table's rows need not be read.
    if (!rising) return false;
    const std::vector<size_t> positions = keyColumnPositions(table, index);
    RowDecoder decoder(table, codePage, pager);
    std::vector<Value> values(table.columns.size());
    EntrySummary expected;
    forEachTableRow(pager, table, [&](RowId id, std::span<const uint8_t> bytes, uint32_t page) {
        decoder.load(bytes, page);
        // values has a slot for each column, but only those of the key are decoded; the others
        // keep their default value.
        for (size_t position : positions) values[position] = decoder.value(position);
        // A row the index does not hold adds nothing, so an entry stored for it shows up as a
        // difference.
        if (indexHoldsRow(table, index, values))
            expected.add(IndexEntry::make(encodeIndexKey(table, index, values, codePage), id).bytes);
    });
    return stored == expected;
}

}  // namespace

std::string hexBytes(std::span<const uint8_t> bytes) {
    std::string out;
    // Room for a space, two digits and the closing zero. Bytes 0x0A and 0xFF give "0A FF", with no
    // space in front.
    char buf[4];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", b);
        out += buf;
    }
    return out;
}

// The checker serves a single call, since its seen pages and findings are not cleared between
// runs.
std::vector<std::string> checkIndexTree(Pager& pager, const TableDefinition& table, size_t realIndex) {
    return TreeCheck(pager, table, realIndex).run();
}

// Rebuilds the entries from the rows alone, without reading the index's pages, so the result can
// stand against what is stored. All of them are held in memory.
std::vector<IndexEntry> expectedIndexEntries(Pager& pager, const TableDefinition& table, size_t realIndex,
                                             const CodePage& codePage) {
    const RealIndexDefinition& index = table.realIndexes.at(realIndex);
    const std::vector<size_t> positions = keyColumnPositions(table, index);
    RowDecoder decoder(table, codePage, pager);
    std::vector<IndexEntry> entries;
    std::vector<Value> values(table.columns.size());
    for (const RowId id : listTableRows(pager, table)) {
        PageRef holder;
        uint32_t page = 0;
        decoder.load(fetchTableRow(pager, table, id, holder, page), page);
        for (size_t position : positions) values[position] = decoder.value(position);
        if (!indexHoldsRow(table, index, values)) continue;
        entries.push_back(IndexEntry::make(encodeIndexKey(table, index, values, codePage), id));
    }
    // Rows are listed without regard to their keys. Comparing whole entries puts equal keys in the
    // order of their row pointers, the same order the tree check demands.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.bytes < b.bytes; });
    return entries;
}

// Works in two stages, because naming differences needs both full lists in memory while finding
// out whether there are any does not.
std::vector<std::string> checkIndexEntries(Pager& pager, const TableDefinition& table, size_t realIndex,
                                           const CodePage& codePage) {
    std::vector<std::string> problems;
    if (entriesMatch(pager, table, realIndex, codePage)) return problems;
    // Something differs: both sets are listed to name each difference.
    const std::string name = indexName(table, realIndex);
    const auto expected = expectedIndexEntries(pager, table, realIndex, codePage);
    const auto stored = walkIndex(pager, table.realIndexes.at(realIndex).rootPage, {table.name, -1});
    auto rowText = [](const IndexEntry& e) {
        return "row " + std::to_string(e.row().page) + ":" + std::to_string(e.row().row);
    };
    // Entries are paired by position up to the longer list, so a missing one shifts those after
    // it: expected A, B, C against stored A, C gives entry 1 as B against C, and entry 2 as C with
    // nothing stored.
    for (size_t i = 0; i < std::max(expected.size(), stored.size()); ++i) {
        if (i < expected.size() && i < stored.size() && expected[i].bytes == stored[i].bytes) continue;
        std::string line = name + ": entry " + std::to_string(i);
        if (i < expected.size()) line += ", expected " + rowText(expected[i]) + " key " + hexBytes(expected[i].key());
        if (i < stored.size()) line += ", stored " + rowText(stored[i]) + " key " + hexBytes(stored[i].key());
        problems.push_back(line);
        // Such a shift can make each later entry differ, so the list ends at 20 lines.
        if (problems.size() >= 20) break;
    }
    return problems;
}

}  // namespace tabrook

// Index trees changed entry by entry on a small built file: random inserts and removals (some
// rolled back) against a model, at two, three and four levels, inserts given the leaf a key search
// found or a wrong leaf as a hint; every shape rule checked after each batch; ordered appends fill leaves as a bulk build does; rebuilds; damage refused; the
// maintainer's refusal of keys too long for an entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

#include "engine/storage/index_bulk.h"
#include "engine/storage/index_check.h"
#include "engine/storage/index_maintainer.h"
#include "engine/storage/index_tree.h"
#include "engine/storage/page_allocator.h"
#include "engine/storage/usage_map.h"
#include "engine/value/engine_error.h"
#include "tests/support/file_bytes.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

using testing::Bytes;
using testing::TempDir;

constexpr uint32_t kOwner = 4;                  // the tdef page the index pages name
constexpr uint32_t kIndexMap = (2u << 8) | 0;   // page 2, row 0
constexpr uint32_t kRoot = 3;
constexpr uint32_t kFilePages = 5;
constexpr size_t kMapRow = kPageSize - 133;

void putBit(Bytes& bytes, size_t bitsAt, uint32_t k) { bytes[bitsAt + k / 8] |= uint8_t(1u << (k % 8)); }

void formatMapPage(Bytes& bytes, size_t at, uint32_t owner) {
    bytes[at] = 0x01;
    bytes[at + 1] = 0x01;
    testing::putU16(bytes, at + 2, uint16_t(kPageSize - 10 - 2 - 133));
    testing::putU32(bytes, at + 4, owner);
    testing::putU16(bytes, at + 8, 1);
    testing::putU16(bytes, at + 10, uint16_t(kMapRow));
}

// Page 1: the global map (pages from 5 on free); page 2: the index's map (page 3); page 3: an
// empty root leaf; page 4: the start of a tdef, for the statistics.
std::string makeFile(const TempDir& dir) {
    Bytes bytes(kFilePages * kPageSize, 0);
    formatMapPage(bytes, kPageSize, 1);
    for (uint32_t page = kFilePages; page < 1024; ++page) putBit(bytes, kPageSize + kMapRow + 5, page);
    formatMapPage(bytes, 2 * kPageSize, 0);
    putBit(bytes, 2 * kPageSize + kMapRow + 5, kRoot);
    IndexPage empty;
    empty.owner = kOwner;
    const PageBytes root = encodeIndexPage(empty);
    std::copy(root.begin(), root.end(), bytes.begin() + kRoot * kPageSize);
    const uint8_t tdef[] = {0x02, 0x01, 'V', 'C'};
    std::copy(std::begin(tdef), std::end(tdef), bytes.begin() + kOwner * kPageSize);
    const std::string path = dir.file("tree.mdb");
    testing::writeFileBytes(path, bytes);
    return path;
}

struct Tree {
    explicit Tree(const std::string& path)
        : pager(posixVfs(), path, posixVfs().open(path, OpenMode::ReadWrite), false, 64),
          allocator(pager),
          space(pager, allocator),
          tree(space, kOwner, kRoot, kIndexMap, "T") {
        table.name = "T";
        table.tdefPage = kOwner;
        RealIndexDefinition index;
        index.columns = {{0, true}};
        index.mapPointer = kIndexMap;
        index.rootPage = kRoot;
        table.realIndexes.push_back(index);
    }
    int levels() {
        int count = 1;
        for (IndexPage page = decodeIndexPage(*pager.page(kRoot), kRoot, {}); !page.leaf; ++count) {
            const uint32_t next = page.entries.empty() ? page.tail : page.entries.front().child;
            page = decodeIndexPage(*pager.page(next), next, {});
        }
        return count;
    }
    size_t mappedPages() { return readUsageMap(pager, kIndexMap, {}).size(); }

    Pager pager;
    PageAllocator allocator;
    PageSpace space;
    IndexTree tree;
    TableDefinition table;
};

using Model = std::set<std::vector<uint8_t>>;

void expectMatches(Tree& t, const Model& model) {
    std::vector<std::vector<uint8_t>> walked;
    for (const IndexEntry& entry : t.tree.entries()) walked.push_back(entry.bytes);
    ASSERT_EQ(walked, std::vector<std::vector<uint8_t>>(model.begin(), model.end()));
    for (const auto& problem : checkIndexTree(t.pager, t.table, 0)) ADD_FAILURE() << problem;
}

// Keys: a shared lead (so leaves compress), then random bytes; every key of one test the same length.
struct KeyShape {
    const char* name;
    size_t shared;
    size_t random;
    int steps;
    int expectedLevels;  // at least this deep at the largest
};

class IndexTreeRandom : public ::testing::TestWithParam<KeyShape> {};

TEST_P(IndexTreeRandom, ChangesMatchTheModelAndKeepEveryRule) {
    const KeyShape shape = GetParam();
    TempDir dir;
    Tree t(makeFile(dir));
    std::mt19937 rng(77);
    std::mt19937 hints(5);
    Model model;
    int deepest = 1;
    auto newEntry = [&] {
        std::vector<uint8_t> key(shape.shared, 0x7F);
        for (size_t i = 0; i < shape.random; ++i) key.push_back(uint8_t(rng() % 7));  // few values: equal keys
        return IndexEntry::make(key, {uint32_t(rng() % 300 + 10), uint8_t(rng())});
    };
    for (int batch = 0; batch * 50 < shape.steps; ++batch) {
        SCOPED_TRACE("batch " + std::to_string(batch));
        const bool rollBack = batch % 5 == 3;
        Model next = model;
        t.pager.begin();
        for (int step = 0; step < 50; ++step) {
            const bool grow = next.empty() || (rng() % 100) < (batch * 50 < shape.steps * 2 / 3 ? 70u : 25u);
            if (grow) {
                IndexEntry entry = newEntry();
                if (!next.insert(entry.bytes).second) continue;
                // The leaf the unique check's search ended on, or any page of the tree or file:
                // a hint is used only where the leaf's own entries show it to be the right one.
                uint32_t hint = 0;
                if (const uint32_t pick = hints() % 3; pick == 1) {
                    t.tree.containsKey(entry.key(), &hint);
                } else if (pick == 2) {
                    const auto pages = indexTreePages(t.pager, kRoot, {});
                    hint = hints() % 4 == 0 ? kOwner : pages[hints() % pages.size()];
                }
                t.tree.insert(entry, hint);
            } else {
                // A third of the removals take the last entry, so tails empty too.
                auto it = rng() % 3 == 0 ? std::prev(next.end()) : std::next(next.begin(), rng() % next.size());
                t.tree.remove(IndexEntry{*it, 0});
                next.erase(it);
            }
        }
        deepest = std::max(deepest, t.levels());
        if (rollBack) {
            t.pager.rollback();
        } else {
            t.pager.commit();
            model = std::move(next);
        }
        expectMatches(t, model);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GE(deepest, shape.expectedLevels);
    // Emptied, the tree is its root again: an empty leaf, the only page in the map.
    t.pager.begin();
    for (auto it = model.rbegin(); it != model.rend(); ++it) t.tree.remove(IndexEntry{*it, 0});
    t.pager.commit();
    expectMatches(t, {});
    EXPECT_EQ(t.levels(), 1);
    EXPECT_EQ(t.mappedPages(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Shapes, IndexTreeRandom,
                         ::testing::Values(KeyShape{"short", 3, 3, 3000, 2}, KeyShape{"long", 100, 80, 1200, 3},
                                           KeyShape{"veryLong", 400, 3, 1200, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<IndexEntry> orderedEntries(size_t count, size_t keyLength) {
    std::vector<IndexEntry> entries;
    for (size_t i = 0; i < count; ++i) {
        std::vector<uint8_t> key(keyLength, 0x7F);
        key[keyLength - 2] = uint8_t(i >> 8);
        key[keyLength - 1] = uint8_t(i);
        entries.push_back(IndexEntry::make(key, {uint32_t(20 + i / 100), uint8_t(i % 100)}));
    }
    return entries;
}

// Leaf contents level by level, as lists of entries per page.
std::vector<size_t> leafSizes(Pager& pager) {
    std::vector<size_t> sizes;
    IndexPage page = decodeIndexPage(*pager.page(kRoot), kRoot, {});
    while (!page.leaf) {
        const uint32_t n = page.entries.empty() ? page.tail : page.entries.front().child;
        page = decodeIndexPage(*pager.page(n), n, {});
    }
    while (true) {
        sizes.push_back(page.entries.size());
        if (page.next == 0) return sizes;
        page = decodeIndexPage(*pager.page(page.next), page.next, {});
    }
}

TEST(IndexTree, AppendingInOrderFillsLeavesAsABulkBuildDoes) {
    for (size_t keyLength : {5, 60}) {
        TempDir dir;
        Tree t(makeFile(dir));
        const auto entries = orderedEntries(1200, keyLength);
        t.pager.begin();
        for (const auto& entry : entries) t.tree.insert(entry);
        t.pager.commit();
        std::vector<size_t> bulk;
        const BulkTree plan = planBulkTree(entries, kOwner);
        for (const BulkPage& page : plan.front()) bulk.push_back(page.page.entries.size());
        EXPECT_EQ(leafSizes(t.pager), bulk) << "key length " << keyLength;
        for (const auto& problem : checkIndexTree(t.pager, t.table, 0)) ADD_FAILURE() << problem;
    }
}

TEST(IndexTree, RebuildReplacesTheTreeAndFreesItsOldPages) {
    TempDir dir;
    Tree t(makeFile(dir));
    auto entries = orderedEntries(900, 40);
    t.pager.begin();
    for (size_t i = 0; i < entries.size(); i += 2) t.tree.insert(entries[i]);  // half, split unevenly
    const size_t before = t.mappedPages();
    t.tree.rebuild(entries);
    t.pager.commit();
    Model model;
    for (const auto& e : entries) model.insert(e.bytes);
    expectMatches(t, model);
    EXPECT_EQ(t.mappedPages(), bulkPageCount(planBulkTree(entries, kOwner)));
    EXPECT_GT(before, 1u);
    const auto mapped = readUsageMap(t.pager, kIndexMap, {});
    for (uint32_t page = kFilePages; page < t.pager.pageCount(); ++page) {
        if (t.allocator.isFree(page)) continue;
        EXPECT_NE(std::find(mapped.begin(), mapped.end(), page), mapped.end()) << "page " << page << " is used but not in the tree";
    }
    t.pager.begin();
    t.tree.rebuild({});
    t.pager.commit();
    expectMatches(t, {});
    EXPECT_EQ(t.mappedPages(), 1u);
}

TEST(IndexTree, SeeksFindKeysAndWholeEntries) {
    TempDir dir;
    Tree t(makeFile(dir));
    const auto entries = orderedEntries(1500, 6);
    t.pager.begin();
    for (size_t i = 0; i < entries.size(); i += 3) t.tree.insert(entries[i]);
    t.pager.commit();
    ASSERT_GE(t.levels(), 2);
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(t.tree.containsKey(entries[i].key()), i % 3 == 0) << i;
        const auto found = seekIndex(t.pager, kRoot, entries[i].bytes, {});
        const size_t expected = (i + 2) / 3 * 3;
        if (expected < entries.size()) {
            ASSERT_TRUE(found) << i;
            EXPECT_EQ(found->bytes, entries[expected].bytes) << i;
        } else {
            EXPECT_FALSE(found) << i;
        }
    }
}

TEST(IndexTree, DuplicateOrMissingEntriesAreDamage) {
    TempDir dir;
    Tree t(makeFile(dir));
    const auto entries = orderedEntries(3, 5);
    t.pager.begin();
    t.tree.insert(entries[0]);
    auto expectDamage = [](auto&& step) {
        try {
            step();
            ADD_FAILURE() << "accepted";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.number, 3049);
        }
    };
    expectDamage([&] { t.tree.insert(entries[0]); });
    expectDamage([&] { t.tree.remove(entries[1]); });
    t.pager.rollback();
}

// Two Text(255) columns in one index: their keys can outgrow what an entry may hold.
TEST(IndexMaintainer, KeysTooLongForAnEntryAreRefusedBeforeAnyWrite) {
    TempDir dir;
    Tree t(makeFile(dir));
    ColumnDefinition a, b;
    a.name = "a";
    b.name = "b";
    a.length = b.length = 255;
    b.number = 1;
    t.table.columns = {a, b};
    t.table.realIndexes[0].columns = {{0, true}, {1, false}};
    IndexMaintainer maintainer(t.space, t.table, CodePage::get(1252));
    std::string marked;  // AE and a-acute by turns: two weights and three tail nibbles per pair
    while (marked.size() < 255) marked += marked.size() % 2 ? '\xE1' : '\xC6';
    const std::vector<Value> row{Value::text(CodePage::get(1252).decode(marked)), Value::text(CodePage::get(1252).decode(marked))};
    t.pager.begin();
    try {
        maintainer.checkInsert(row);
        ADD_FAILURE() << "a " << encodeIndexKey(t.table, t.table.realIndexes[0], row, CodePage::get(1252)).size()
                      << "-byte key accepted";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.number, 3047) << e.text;
    }
    const std::vector<Value> shorter{Value::text(CodePage::get(1252).decode(marked)), Value::text("b")};
    maintainer.inserted({40, 1}, maintainer.checkInsert(shorter));
    t.pager.commit();
    ASSERT_EQ(t.tree.entries().size(), 1u);
    EXPECT_EQ(t.tree.entries()[0].row(), (RowId{40, 1}));
    EXPECT_EQ(t.table.realIndexes[0].distinctKeys, 1u);
    EXPECT_EQ(readU32(t.pager.page(kOwner)->data() + 0x2B + 4), 1u);  // the statistics block
}

// An update moves a row's entry only when a key column changed, down to the bits: 0.0 and -0.0
// are equal values with different keys; a change of a column outside the key moves nothing.
TEST(IndexMaintainer, UpdatesMoveTheEntryWhenTheKeyBitsChange) {
    TempDir dir;
    Tree t(makeFile(dir));
    ColumnDefinition key, other;
    key.name = "key";
    key.type = DataType::Double;
    other.name = "other";
    other.type = DataType::Long;
    other.number = 1;
    t.table.columns = {key, other};
    t.table.realIndexes[0].columns = {{0, true}};
    IndexMaintainer maintainer(t.space, t.table, CodePage::get(1252));
    const RowId home{40, 1};
    auto keyOfRow = [&](const std::vector<Value>& row) {
        return IndexEntry::make(encodeIndexKey(t.table, t.table.realIndexes[0], row, CodePage::get(1252)), home).bytes;
    };
    std::vector<Value> row{Value::dbl(0.0), Value::longInt(1)};
    t.pager.begin();
    maintainer.inserted(home, maintainer.checkInsert(row));
    for (const std::vector<Value>& next : {std::vector<Value>{Value::dbl(-0.0), Value::longInt(1)},
                                           std::vector<Value>{Value::dbl(-0.0), Value::longInt(2)},
                                           std::vector<Value>{Value::dbl(0.0), Value::longInt(2)}}) {
        maintainer.checkUpdate(row, next);
        maintainer.updated(home, row, next);
        row = next;
        ASSERT_EQ(t.tree.entries().size(), 1u);
        EXPECT_EQ(t.tree.entries()[0].bytes, keyOfRow(row));
    }
    t.pager.commit();
}

}  // namespace
}  // namespace tabrook

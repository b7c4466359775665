// Bounded-memory index builds: the sorter gives the entries of std::sort, with their flags, whether
// they stay in memory or spill into many runs, and gives them again on a second reading; the
// bulk build, from a second reading of the entries or from leaves set aside during the first,
// writes the very pages of the in-memory plan, page numbers and all.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "engine/storage/index_bulk.h"
#include "engine/storage/index_sort.h"

namespace tabrook {
namespace {

// Distinct entries of 5 to 60 bytes that mostly share a long start, as text keys do.
std::vector<std::vector<uint8_t>> randomEntries(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::set<std::vector<uint8_t>> entries;
    while (entries.size() < n) {
        std::vector<uint8_t> entry(5 + random() % 56);
        for (size_t k = 0; k < entry.size(); ++k)
            entry[k] = k < 12 && random() % 8 ? uint8_t(0x60 + k) : uint8_t(random() % 4);
        entries.insert(entry);
    }
    std::vector<std::vector<uint8_t>> shuffled(entries.begin(), entries.end());
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    return shuffled;
}

bool flagOf(const std::vector<uint8_t>& entry) {
    return (entry.size() + entry.back()) % 3 == 0;
}

TEST(IndexEntrySorter, GivesSortedEntriesInMemoryAndFromSpilledRuns) {
    // 1 << 17 spills once: one run merged with the last batch, held in memory.
    const struct {
        size_t entries, budget;
        bool spills;
    } cases[] = {{0, 1 << 20, false},   {1, 1 << 20, false}, {3000, 1 << 20, false},
                 {3000, 1 << 17, true}, {3000, 4096, true},  {20000, 16384, true}};
    // Entries that come in order (rows copied by the key) skip the sort; one out of place must not.
    enum class Order { Shuffled, Ascending, OneOutOfPlace };
    for (const auto& c : cases)
        for (const Order order : {Order::Shuffled, Order::Ascending, Order::OneOutOfPlace}) {
            SCOPED_TRACE(std::to_string(c.entries) + " entries, budget " +
                         std::to_string(c.budget) + ", order " + std::to_string(int(order)));
            auto entries = randomEntries(c.entries, uint32_t(c.entries + c.budget));
            if (order != Order::Shuffled) std::sort(entries.begin(), entries.end());
            if (order == Order::OneOutOfPlace && entries.size() > 1)
                std::rotate(entries.begin(), entries.begin() + 1, entries.end());
            IndexEntrySorter sorter(c.budget);
            for (const auto& entry : entries) sorter.add(entry, flagOf(entry));
            auto expected = entries;
            std::sort(expected.begin(), expected.end());
            for (int reading = 0; reading < 2; ++reading) {
                std::vector<std::vector<uint8_t>> got;
                bool flagsRight = true;
                sorter.forEach([&](std::span<const uint8_t> entry, bool flag) {
                    got.emplace_back(entry.begin(), entry.end());
                    flagsRight = flagsRight && flag == flagOf(got.back());
                });
                ASSERT_EQ(got, expected) << "reading " << reading;
                EXPECT_TRUE(flagsRight);
            }
            EXPECT_EQ(sorter.runsWritten() > 0, c.spills) << sorter.runsWritten() << " runs";
        }
}

TEST(BulkTree, BuildWritesThePagesOfTheInMemoryPlan) {
    // Leaves from a second reading of the entries, or set aside while planning (no second one).
    const struct {
        size_t entries;
        bool setAside;
    } cases[] = {{0, false}, {1, false}, {50, false}, {4000, false}, {60000, false},
                 {0, true},  {1, true},  {50, true},  {4000, true},  {60000, true}};
    for (const auto& c : cases) {
        const size_t n = c.entries;
        SCOPED_TRACE(std::to_string(n) + (c.setAside ? " entries, leaves set aside" : " entries"));
        auto raw = randomEntries(n, uint32_t(n));
        std::sort(raw.begin(), raw.end());
        std::vector<IndexEntry> sorted;
        for (auto& bytes : raw) {
            bytes.insert(bytes.end(), {0x00, 0x01, 0x02, 0x03});  // a row pointer
            sorted.push_back({bytes, 0});
        }
        const BulkTree plan = planBulkTree(sorted, 9);
        std::vector<uint32_t> numbers{100};
        for (uint32_t k = 1; k < bulkPageCount(plan); ++k) numbers.push_back(100 + 3 * k);
        std::map<uint32_t, PageBytes> expected;
        for (const auto& [number, image] : renderBulkTree(plan, numbers)) expected[number] = image;

        uint32_t next = 100;
        int readings = 0;
        const SortedEntries entries =
            [&](const std::function<void(std::span<const uint8_t>)>& visit) {
                ++readings;
                for (const IndexEntry& entry : sorted) visit(entry.bytes);
            };
        std::map<uint32_t, PageBytes> written;
        BulkTreePlanner planner(9);
        if (c.setAside) planner.setAsideLeaves();
        entries([&](std::span<const uint8_t> entry) { planner.add(entry); });
        planner.write(
            entries, 100, [&] { return next += 3; },
            [&](uint32_t number, const PageBytes& image) {
                EXPECT_TRUE(written.emplace(number, image).second);
            });
        EXPECT_EQ(readings, c.setAside ? 1 : 2);
        EXPECT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected);
    }
}

}  // namespace
}  // namespace tabrook

// The sort behind ORDER BY with a small memory budget: rows go to temporary runs and come back
// merged, in order, equal keys in their input order, every kind of value as it went in.
#include <gtest/gtest.h>

#include <random>

#include "engine/sql/expr/operators.h"
#include "engine/sql/spill_sort.h"

namespace tabrook::sql {
namespace {

// Each row carries its key, one payload and its input number, so a lost, swapped or altered field
// shows after the merge. Payloads repeat every 12 rows: row 14 carries payload 2, the byte 200.
TEST(SpillingSorter, MergesSpilledRunsStablyAndKeepsEveryKindOfValue) {
    const std::vector<Value> payloads = {
        Value(),
        Value::boolean(true),
        Value::byte(200),
        Value::integer(-7),
        Value::longInt(123456),
        Value::currency(Currency{-98765}),
        Value::single(1.5f),
        Value::dbl(-2.25),
        Value::date(DateTime{35000.5}),
        Value::text("caf\xC3\xA9 text"),
        Value::binary({0, 1, 255}),
        Value::guid(Guid{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}})};
    // The same rows are sorted twice, first with room for all of them and then with so little that
    // they must be written out in many runs.
    for (size_t budget : {size_t(1) << 30, size_t(2000)}) {
        SpillingSorter sorter(
            [](const Row& a, const Row& b) { return compareForSort(a[0], b[0]) < 0; }, budget);
        // The fixed seed gives both budgets the same keys.
        std::mt19937 random(5);
        std::vector<std::pair<int, uint32_t>> expected;
        for (uint32_t i = 0; i < 3000; ++i) {
            const int key = std::uniform_int_distribution<int>(0, 50)(random);
            sorter.add(
                {Value::longInt(key), payloads[i % payloads.size()], Value::longInt(int32_t(i))},
                RowId::fromPointer(i));
            expected.emplace_back(key, i);
        }
        // The keys are 0 to 50 over 3000 rows, so ties are plentiful. Only the key is compared
        // here, which leaves equal keys in input order, as the sorter must.
        std::stable_sort(expected.begin(), expected.end(),
                         [](auto& a, auto& b) { return a.first < b.first; });
        if (budget < 10000) {
            EXPECT_GT(sorter.spilledRuns(), 10u);
        } else {
            EXPECT_EQ(sorter.spilledRuns(), 0u);
        }
        size_t at = 0;
        // Returning true asks for the next row.
        sorter.drain([&](Row& row, RowId id) {
            EXPECT_EQ(row[0].asLong(), expected[at].first);
            EXPECT_EQ(id.pointer(), expected[at].second);
            EXPECT_EQ(row[2].asLong(), int32_t(expected[at].second));
            EXPECT_EQ(row[1], payloads[expected[at].second % payloads.size()]);
            ++at;
            return true;
        });
        // The callback checks only the rows it is given, so this count is what catches rows that
        // never came back.
        EXPECT_EQ(at, expected.size());
    }
}

// TOP n: the first n rows and those tied with the n-th, as the whole sort gives them, whether
// the cut buffer also spills or not, with keys from many ties to nearly unique.
TEST(SpillingSorter, KeepingTheFirstRowsGivesTheWholeSortsFirstRowsAndTies) {
    struct Case {
        size_t keep;
        int distinctKeys;
        size_t budget;
    };
    // Keeping 10 rows of 3 distinct keys brings in thousands of ties, while 100000 possible keys
    // over 20000 rows leave few. The budget of 4000 puts the cut and a small memory together.
    for (const Case c : {Case{0, 50, 1 << 30}, Case{1, 50, 1 << 30}, Case{10, 3, 1 << 30},
                         Case{100, 100000, 1 << 30}, Case{2000, 1000, 1 << 30},
                         Case{300, 40, 4000}, Case{5000, 100000, 1 << 30}}) {
        SpillingSorter sorter(
            [](const Row& a, const Row& b) { return compareForSort(a[0], b[0]) < 0; }, c.budget);
        // The limit is set before the first row is added, so the sorter can drop rows as they
        // arrive.
        sorter.keepFirst(c.keep);
        std::mt19937 random(11);
        std::vector<std::pair<int, uint32_t>> all;
        for (uint32_t i = 0; i < 20000; ++i) {
            const int key = std::uniform_int_distribution<int>(0, c.distinctKeys - 1)(random);
            sorter.add({Value::longInt(key)}, RowId::fromPointer(i));
            all.emplace_back(key, i);
        }
        std::stable_sort(all.begin(), all.end(),
                         [](auto& a, auto& b) { return a.first < b.first; });
        // The cut moves past the n-th row while the next key equals the n-th key. With keep 10 and
        // 3 keys, the tenth key is 0, so the cut ends after the last 0. With keep 0, the test on
        // end stops the loop before all[c.keep - 1] is read.
        size_t end = std::min(c.keep, all.size());
        while (end > 0 && end < all.size() && all[end].first == all[c.keep - 1].first) ++end;
        std::vector<std::pair<int, uint32_t>> got;
        // The reader stops at the cut, so rows the sorter may still hold beyond it are not
        // compared.
        sorter.drain([&](Row& row, RowId id) {
            got.emplace_back(row[0].asLong(), id.pointer());
            return got.size() < end;
        });
        // With keep 0 the callback may still have stored one row before its answer could stop the
        // drain, so that row is dropped.
        if (end == 0) got.clear();
        EXPECT_EQ(got, std::vector(all.begin(), all.begin() + end))
            << "keep " << c.keep << ", keys " << c.distinctKeys << ", budget " << c.budget;
    }
}

TEST(SpillingSorter, StopsWhenTheReaderHasEnough) {
    SpillingSorter sorter([](const Row& a, const Row& b) { return compareForSort(a[0], b[0]) < 0; },
                          500);
    // Keys go in from 100 down to 1, so the three smallest are the last added.
    for (int i = 100; i > 0; --i) sorter.add({Value::longInt(i)}, RowId{});
    std::vector<int32_t> first;
    // The third row is stored before false is returned, so exactly three are expected. A drain
    // that ignored the answer would deliver all 100.
    sorter.drain([&](Row& row, RowId) {
        first.push_back(row[0].asLong());
        return first.size() < 3;
    });
    EXPECT_EQ(first, (std::vector<int32_t>{1, 2, 3}));
}

}  // namespace
}  // namespace tabrook::sql

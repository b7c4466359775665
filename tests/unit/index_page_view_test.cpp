// Index pages read in place: on random pages of several key shapes (short, long with long shared
// starts, one key repeated so the prefix reaches into the row pointers), the view's entries,
// searches and key tests agree with the decoded page, and a leaf with one entry more is the very
// image encodeIndexPage writes for it, or none exactly when that page would not fit; where the
// other entries keep their bytes, the same image is made in the page itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "engine/storage/index_page.h"
#include "engine/storage/index_page_view.h"

namespace tabrook {
namespace {

struct Shape {
    const char* name;
    size_t minKey, maxKey;  // key lengths
    size_t shared;          // bytes every key starts with
    int distinctKeys;       // keys drawn from this many values (0: any)
};

const Shape kShapes[] = {
    {"long key", 5, 5, 1, 0},
    {"text", 8, 24, 9, 0},
    {"long shared start", 60, 120, 50, 0},
    {"one key repeated", 12, 12, 12, 1},
    {"few keys", 3, 6, 0, 3},
};

std::vector<uint8_t> randomEntry(std::mt19937& random, const Shape& shape) {
    std::uniform_int_distribution<size_t> length(shape.minKey, shape.maxKey);
    std::uniform_int_distribution<int> byte(0, 255), few(0, std::max(0, shape.distinctKeys - 1));
    std::vector<uint8_t> key(length(random));
    const int which = few(random);
    for (size_t k = 0; k < key.size(); ++k) {
        if (k < shape.shared)
            key[k] = uint8_t(0x40 + k);
        else
            key[k] = uint8_t(shape.distinctKeys ? which * 7 + k : byte(random));
    }
    return IndexEntry::make(key,
                            {uint32_t(byte(random) << 8 | byte(random)), uint8_t(byte(random))})
        .bytes;
}

// Sorted distinct entries: a random number of them, cut back until they fit on one leaf.
IndexPage randomLeaf(std::mt19937& random, const Shape& shape) {
    IndexPage page;
    page.owner = 0x25;
    page.previous = 7;
    page.next = 9;
    std::set<std::vector<uint8_t>> chosen;
    const size_t wanted = std::uniform_int_distribution<size_t>(0, 700)(random);
    for (size_t i = 0; i < wanted; ++i) chosen.insert(randomEntry(random, shape));
    std::vector<IndexEntry> all;
    for (const auto& bytes : chosen) all.push_back({bytes, 0});
    size_t low = 0, high = all.size();  // the most leading entries that fit: more never fit better
    while (low < high) {
        const size_t middle = (low + high + 1) / 2;
        page.entries.assign(all.begin(), all.begin() + long(middle));
        if (fitsOnPage(page))
            low = middle;
        else
            high = middle - 1;
    }
    page.entries.assign(all.begin(), all.begin() + long(low));
    return page;
}

TEST(IndexPageView, LeafWithOneMoreEntryIsTheImageTheEncoderWrites) {
    std::mt19937 random(20261222);
    for (const Shape& shape : kShapes) {
        int fitted = 0, refused = 0, inPlace = 0;
        for (int round = 0; round < 150; ++round) {
            const IndexPage page = randomLeaf(random, shape);
            const PageBytes bytes = encodeIndexPage(page);
            const IndexPageView view(bytes, 5, {});
            ASSERT_EQ(view.count(), page.entries.size()) << shape.name;
            const std::vector<uint8_t> added = randomEntry(random, shape);
            const auto at = size_t(
                std::lower_bound(
                    page.entries.begin(), page.entries.end(), IndexEntry{added, 0},
                    [](const IndexEntry& a, const IndexEntry& b) { return a.bytes < b.bytes; }) -
                page.entries.begin());
            ASSERT_EQ(view.lowerBound(added), at) << shape.name;
            if (at < page.entries.size() && page.entries[at].bytes == added) continue;
            IndexPage bigger = page;
            bigger.entries.insert(bigger.entries.begin() + long(at), IndexEntry{added, 0});
            const std::optional<PageBytes> image = view.withEntry(at, added);
            if (view.canAddInPlace(at, added)) {
                ASSERT_TRUE(image.has_value()) << shape.name << ", round " << round;
                PageBytes changed = bytes;
                IndexPageView(changed, 5, {}).addInPlace(changed, at, added);
                ASSERT_EQ(changed, *image) << shape.name << ", round " << round;
                ++inPlace;
            }
            if (fitsOnPage(bigger)) {
                ASSERT_TRUE(image.has_value()) << shape.name << ", round " << round;
                ASSERT_EQ(*image, encodeIndexPage(bigger)) << shape.name << ", round " << round;
                ++fitted;
            } else {
                ASSERT_FALSE(image.has_value()) << shape.name << ", round " << round;
                ++refused;
            }
        }
        EXPECT_GT(fitted, 0) << shape.name;
        EXPECT_GT(refused, 0) << shape.name;  // full pages were tried too
        EXPECT_GT(inPlace, 0) << shape.name;  // and changes made where the page lies
    }
}

// Intermediate pages, compressed so far that the prefix reaches into the first entry's child.
TEST(IndexPageView, EntriesSearchesAndKeysMatchTheDecodedPage) {
    std::mt19937 random(7);
    for (const Shape& shape : kShapes) {
        for (int round = 0; round < 40; ++round) {
            for (bool leaf : {true, false}) {
                IndexPage page = randomLeaf(random, shape);
                page.leaf = leaf;
                page.tail = leaf ? 0 : 77;
                for (IndexEntry& entry : page.entries)
                    entry.child = leaf ? 0 : uint32_t(random() % 4);
                while (!page.entries.empty() && entryBytes(page, 0) > kIndexEntrySpace)
                    page.entries.pop_back();
                const size_t prefix = std::min<size_t>(commonPrefix(page), 0xFF);
                const PageBytes bytes = encodeIndexPage(page, prefix);
                const IndexPageView view(bytes, 5, {});
                const IndexPage decoded = decodeIndexPage(bytes, 5, {});
                ASSERT_EQ(decoded.entries, page.entries) << shape.name;
                ASSERT_EQ(view.count(), page.entries.size());
                EXPECT_EQ(view.prefix(), prefix);
                for (size_t i = 0; i < view.count(); ++i) {
                    ASSERT_EQ(view.entry(i), page.entries[i]) << shape.name << ", entry " << i;
                    ASSERT_EQ(view.compare(i, page.entries[i].bytes), 0);
                    EXPECT_TRUE(view.hasKey(i, page.entries[i].key()));
                    if (i > 0) {
                        EXPECT_EQ(
                            view.hasKey(i - 1, page.entries[i].key()),
                            std::ranges::equal(page.entries[i - 1].key(), page.entries[i].key()));
                    }
                }
                const std::vector<uint8_t> probe = randomEntry(random, shape);
                const size_t expected =
                    size_t(std::find_if(page.entries.begin(), page.entries.end(),
                                        [&](const IndexEntry& e) { return !(e.bytes < probe); }) -
                           page.entries.begin());
                EXPECT_EQ(view.lowerBound(probe), expected) << shape.name;
            }
        }
    }
}

}  // namespace
}  // namespace tabrook

// Index page layout: the engine's own example pages decode to their entries and encode back to
// the same bytes; prefix compression, the bitmask's end bit and the free count; damage refused.
#include <gtest/gtest.h>

#include "engine/storage/index_check.h"
#include "engine/storage/index_page.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

IndexEntry leafEntry(std::vector<uint8_t> key, uint32_t page, uint8_t row) {
    return IndexEntry::make(key, {page, row});
}

// indexTestV1997.mdb page 39: Table1 index 'id', one leaf, p = 0, four entries.
PageBytes page39() {
    PageBytes bytes{};
    const uint8_t header[] = {0x04, 0x01, 0xE4, 0x06, 0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              0,    0,    0,    0,    0,    0, 0x00, 0x02, 0x04, 0x08, 0x10};
    std::copy(std::begin(header), std::end(header), bytes.begin());
    size_t at = 0xF8;
    for (uint8_t id = 0; id < 4; ++id)
        for (uint8_t b : {0x7F, 0x80, 0x00, 0x00, int(id), 0x00, 0x00, 0x1B, int(id)}) bytes[at++] = b;
    return bytes;
}

TEST(IndexPage, TheEnginesLeafDecodesAndEncodesBack) {
    const PageBytes original = page39();
    const IndexPage page = decodeIndexPage(original, 39, {});
    ASSERT_TRUE(page.leaf);
    EXPECT_EQ(page.owner, 37u);
    ASSERT_EQ(page.entries.size(), 4u);
    EXPECT_EQ(hexBytes(page.entries[2].key()), "7F 80 00 00 02");
    EXPECT_EQ(page.entries[3].row(), (RowId{0x1B, 3}));
    EXPECT_EQ(encodeIndexPage(page), original);
}

// compIndexTestV1997.mdb page 37 stores its second entry without the 3 bytes it shares.
TEST(IndexPage, PrefixCompressionStoresLaterEntriesShortened) {
    IndexPage page;
    page.owner = 0x1D;
    page.next = 38;
    page.entries = {leafEntry({0x80, 0x7F, 0xFF, 0xED, 0x32}, 0x23, 0x39),
                    leafEntry({0x80, 0x7F, 0xFF, 0xED, 0x33}, 0x23, 0x38)};
    EXPECT_EQ(commonPrefix(page), 4u);
    const PageBytes bytes = encodeIndexPage(page, 3);
    EXPECT_EQ(bytes[0x14], 3);
    const std::vector<uint8_t> second(bytes.begin() + 0xF8 + 9, bytes.begin() + 0xF8 + 15);
    EXPECT_EQ(hexBytes(second), "ED 33 00 00 23 38");
    EXPECT_EQ(bytes[0x16 + 1], 0x82);  // bit 9: the second entry at 0xF8 + 9; bit 15: the end
    EXPECT_EQ(bytes[2] | (bytes[3] << 8), 0x800 - (0xF8 + 15));
    const IndexPage back = decodeIndexPage(bytes, 37, {});
    EXPECT_EQ(back.entries, page.entries);
    EXPECT_EQ(back.prefix, 3);
}

// p = 0 while the entries fit, the common prefix once they do not, no fit at all: -1.
TEST(IndexPage, RewritesCompressOnlyWhenTheyMust) {
    IndexPage page;
    const std::vector<uint8_t> shared(40, 0x7F);
    auto entryNumber = [&](int i) {
        std::vector<uint8_t> key = shared;
        key.push_back(uint8_t(i >> 8));
        key.push_back(uint8_t(i));
        return leafEntry(key, 0x20, uint8_t(i));
    };
    int n = 0;
    while (entryBytes(page, 0) + 46 <= kIndexEntrySpace) page.entries.push_back(entryNumber(n++));
    EXPECT_EQ(rewritePrefix(page), 0);
    page.entries.push_back(entryNumber(n++));
    EXPECT_EQ(rewritePrefix(page), int(commonPrefix(page)));
    EXPECT_GE(commonPrefix(page), 40u);
    const IndexPage back = decodeIndexPage(encodeIndexPage(page), 5, {});
    EXPECT_EQ(back.entries, page.entries);

    IndexPage intermediate = page;
    intermediate.leaf = false;
    for (auto& e : intermediate.entries) e.child = 9;
    EXPECT_EQ(rewritePrefix(intermediate), -1);  // intermediate pages are never compressed
}

TEST(IndexPage, AnEmptyPageHasNoBitsAndAllSpaceFree) {
    IndexPage page;
    page.owner = 12;
    const PageBytes bytes = encodeIndexPage(page);
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[2] | (bytes[3] << 8), 0x708);
    for (size_t i = 0x16; i < 0xF8; ++i) ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_TRUE(decodeIndexPage(bytes, 3, {}).entries.empty());
}

TEST(IndexPage, IntermediateEntriesCarryTheirChild) {
    IndexPage page;
    page.leaf = false;
    page.owner = 0x1D;
    page.tail = 0x27;
    page.entries = {IndexEntry{leafEntry({0x80, 0x7F, 0xFF, 0xF4, 0xD3}, 0x20, 0x62).bytes, 0x25},
                    IndexEntry{leafEntry({0x80, 0x7F, 0xFF, 0xFF, 0xEC}, 0x1F, 0x00).bytes, 0x26}};
    const PageBytes bytes = encodeIndexPage(page);
    // compIndexTestV1997.mdb page 36, the root of CD_AGENTE.
    const uint8_t header[] = {0x03, 0x01, 0xEE, 0x06, 0x1D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x27, 0, 0, 0, 0, 0x01};
    EXPECT_TRUE(std::equal(std::begin(header), std::end(header), bytes.begin()));
    EXPECT_EQ(bytes[0x16 + 1], 0x20);  // second entry at 0xF8 + 13
    EXPECT_EQ(bytes[0x16 + 3], 0x04);  // end at 0xF8 + 26
    EXPECT_EQ(bytes[0xF8 + 12], 0x25);
    EXPECT_EQ(decodeIndexPage(bytes, 36, {}).entries, page.entries);
}

TEST(IndexPage, BrokenPagesAreDamage) {
    struct Broken {
        const char* what;
        size_t offset;
        uint8_t value;
    };
    const Broken cases[] = {
        {"not an index page", 0, 0x01},
        {"end bit missing", 0x16 + 4, 0x00},
        {"bit past the end", 0x16 + 10, 0x01},
        {"free count too large", 3, 0x09},
        {"prefix longer than the first entry", 0x14, 20},
    };
    for (const auto& c : cases) {
        PageBytes bytes = page39();
        bytes[c.offset] = c.value;
        try {
            decodeIndexPage(bytes, 39, {"T", 39});
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.number, 3049) << c.what;
        }
    }
}

}  // namespace
}  // namespace tabrook

// The global page allocator and the usage-map writer on small built files: lowest-free reuse,
// growth, type-0 to type-1 conversion of the global map and of table maps, limits, rollback.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/storage/page_allocator.h"
#include "engine/storage/usage_map.h"
#include "engine/storage/usage_map_row.h"
#include "engine/storage/usage_map_writer.h"
#include "engine/value/engine_error.h"
#include "tests/support/file_bytes.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

using testing::Bytes;
using testing::TempDir;

constexpr uint32_t kTableMap = (2u << 8) | 0;  // page 2, row 0
constexpr size_t kRow0 = kPageSize - 133;
constexpr size_t kRow1 = kPageSize - 2 * 133;

struct FileLayout {
    uint32_t pages = 40;
    std::set<uint32_t> freePages;  // inside the file, marked free in the global map
    uint32_t tableMapStart = 0;
    std::set<uint32_t> tablePages;  // set in the table map row on page 2
};

void putBit(Bytes& bytes, size_t bitsAt, uint64_t k) { bytes[bitsAt + k / 8] |= uint8_t(1u << (k % 8)); }

// A data page holding 133-byte map rows, the first `rows` slots filled from the page end.
void formatMapPage(Bytes& bytes, size_t at, uint32_t owner, int rows) {
    bytes[at] = 0x01;
    bytes[at + 1] = 0x01;
    testing::putU16(bytes, at + 2, uint16_t(kPageSize - 10 - rows * (2 + 133)));
    testing::putU32(bytes, at + 4, owner);
    testing::putU16(bytes, at + 8, uint16_t(rows));
    for (int r = 0; r < rows; ++r) testing::putU16(bytes, at + 10 + 2 * r, uint16_t(kPageSize - (r + 1) * 133));
}

// Pages 0-2 written (page 1: global map, page 2: a table's map row); the rest of the file is sparse.
std::string makeFile(const TempDir& dir, const FileLayout& layout) {
    Bytes bytes(3 * kPageSize, 0);
    formatMapPage(bytes, kPageSize, 1, 2);
    const size_t global = kPageSize + kRow0 + 5;
    for (uint32_t page = 0; page < 1024; ++page)
        if (page >= layout.pages || layout.freePages.count(page)) putBit(bytes, global, page);
    formatMapPage(bytes, 2 * kPageSize, 0, 1);
    testing::putU32(bytes, 2 * kPageSize + kRow0 + 1, layout.tableMapStart);
    for (uint32_t page : layout.tablePages) putBit(bytes, 2 * kPageSize + kRow0 + 5, page - layout.tableMapStart);
    const std::string path = dir.file("built.mdb");
    testing::writeFileBytes(path, bytes);
    std::filesystem::resize_file(path, uint64_t(layout.pages) * kPageSize);
    return path;
}

std::unique_ptr<Pager> openPager(const std::string& path) {
    return std::make_unique<Pager>(posixVfs(), path, posixVfs().open(path, OpenMode::ReadWrite), false, 64);
}

std::vector<uint32_t> allocateMany(PageAllocator& allocator, int n) {
    std::vector<uint32_t> pages;
    for (int i = 0; i < n; ++i) pages.push_back(allocator.allocate());
    return pages;
}

MapRow globalRow(Pager& pager) { return readMapRow(pager, usagemap::kGlobalMapPointer, {}); }

TEST(PageAllocator, TakesTheLowestFreePageThenAppends) {
    TempDir dir;
    auto pager = openPager(makeFile(dir, {40, {9, 5, 30}, 0, {}}));
    PageAllocator allocator(*pager);
    pager->begin();
    EXPECT_TRUE(allocator.isFree(5));
    EXPECT_EQ(allocateMany(allocator, 5), (std::vector<uint32_t>{5, 9, 30, 40, 41}));
    EXPECT_EQ(pager->pageCount(), 42u);
    for (uint32_t page : {5u, 9u, 30u, 40u, 41u}) EXPECT_FALSE(allocator.isFree(page)) << page;
    EXPECT_TRUE(allocator.isFree(42));
    pager->commit();
}

TEST(PageAllocator, FreedPagesAreReusedLowestFirst) {
    TempDir dir;
    auto pager = openPager(makeFile(dir, {40, {}, 0, {}}));
    PageAllocator allocator(*pager);
    pager->begin();
    allocator.free(17);
    allocator.free(12);
    EXPECT_TRUE(allocator.isFree(12));
    EXPECT_TRUE(allocator.isFree(17));
    EXPECT_EQ(allocateMany(allocator, 3), (std::vector<uint32_t>{12, 17, 40}));
    pager->commit();
}

TEST(PageAllocator, RefusesToFreeWhatIsNotAnOrdinaryUsedPage) {
    TempDir dir;
    auto pager = openPager(makeFile(dir, {1030, {7}, 0, {}}));
    PageAllocator allocator(*pager);
    pager->begin();
    allocator.allocate();  // page 7
    const uint32_t converted = allocator.allocate();  // page 1030: the global map becomes type 1
    ASSERT_EQ(converted, 1030u);
    const uint32_t bitmapPage = globalRow(*pager).bitmapPages().at(0);
    allocator.free(7);
    const struct {
        uint32_t page;
        const char* why;
    } cases[] = {{0, "belongs to the engine"},
                 {1, "belongs to the engine"},
                 {7, "already free"},
                 {pager->pageCount(), "past the end"},
                 {bitmapPage, "global usage map"}};
    for (const auto& c : cases) {
        try {
            allocator.free(c.page);
            ADD_FAILURE() << "page " << c.page << " was freed";
        } catch (const EngineError& e) {
            EXPECT_NE(e.text.find(c.why), std::string::npos) << e.text;
        }
    }
    pager->commit();
}

TEST(PageAllocator, GrowthPast1024PagesConvertsTheGlobalMapToType1) {
    TempDir dir;
    const std::string path = makeFile(dir, {1000, {500}, 0, {}});
    std::set<uint32_t> allocated;
    {
        auto pager = openPager(path);
        PageAllocator allocator(*pager);
        pager->begin();
        for (uint32_t page : allocateMany(allocator, 60)) allocated.insert(page);
        pager->commit();
    }
    auto pager = openPager(path);
    PageAllocator allocator(*pager);
    EXPECT_TRUE(allocated.count(500));
    const MapRow map = globalRow(*pager);
    ASSERT_EQ(map.type, usagemap::kIndirect);
    ASSERT_EQ(map.bitmapPages().size(), 1u);
    const uint32_t bitmapPage = map.bitmapPages()[0];
    EXPECT_EQ((*pager->page(bitmapPage))[0], usagemap::kBitmapPageType);
    // 60 pages handed out and one bitmap page: the file grew by 60.
    EXPECT_EQ(pager->pageCount(), 1060u);
    EXPECT_FALSE(allocated.count(bitmapPage));
    for (uint32_t page = 0; page < pager->pageCount(); ++page) EXPECT_FALSE(allocator.isFree(page)) << page;
    const MapSegment& segment = map.segments.at(0);
    for (uint64_t page : {1060ull, 1061ull, 5000ull, 16351ull}) EXPECT_TRUE(segment.bit(page)) << page;
}

TEST(PageAllocator, FreeingAPageBeyondAType0MapCarriesItsBitsOver) {
    TempDir dir;
    auto pager = openPager(makeFile(dir, {1100, {50, 1000}, 0, {}}));
    PageAllocator allocator(*pager);
    pager->begin();
    allocator.free(1050);
    ASSERT_EQ(globalRow(*pager).type, usagemap::kIndirect);
    const uint32_t bitmapPage = globalRow(*pager).bitmapPages().at(0);
    EXPECT_EQ(bitmapPage, 1100u);  // bitmap pages of the global map are appended
    for (uint32_t page : {50u, 1000u, 1050u}) EXPECT_TRUE(allocator.isFree(page)) << page;
    for (uint32_t page : {2u, 51u, 1023u, 1024u, 1049u, 1099u, bitmapPage}) EXPECT_FALSE(allocator.isFree(page)) << page;
    EXPECT_EQ(allocateMany(allocator, 4), (std::vector<uint32_t>{50, 1000, 1050, 1101}));
    pager->commit();
}

TEST(PageAllocator, GrowthIntoANewStretchAddsABitmapPage) {
    TempDir dir;
    // Pages 1024 and up are beyond the type-0 global map: they count as used.
    auto pager = openPager(makeFile(dir, {16340, {}, 0, {}}));
    PageAllocator allocator(*pager);
    pager->begin();
    const std::vector<uint32_t> pages = allocateMany(allocator, 20);
    const MapRow map = globalRow(*pager);
    ASSERT_EQ(map.type, usagemap::kIndirect);
    const std::vector<uint32_t> bitmapPages = map.bitmapPages();
    ASSERT_EQ(bitmapPages.size(), 2u);
    EXPECT_EQ(map.segments[1].firstPage, usagemap::kBitmapPageBits);
    EXPECT_EQ(pager->pageCount(), 16340u + 20 + 2);
    for (uint32_t page : bitmapPages) {
        EXPECT_EQ(std::count(pages.begin(), pages.end(), page), 0);
        EXPECT_FALSE(allocator.isFree(page));
    }
    for (uint32_t page : {2u, 1023u, 1024u, 5000u, 16339u}) EXPECT_FALSE(allocator.isFree(page)) << page;
    EXPECT_TRUE(allocator.isFree(pager->pageCount()));
    EXPECT_TRUE(map.segments[1].bit(pager->pageCount()));
    pager->commit();
}

TEST(PageAllocator, RefusesToGrowBeyondItsLimit) {
    TempDir dir;
    auto pager = openPager(makeFile(dir, {40, {3}, 0, {}}));
    PageAllocator allocator(*pager, 42);
    pager->begin();
    EXPECT_EQ(allocateMany(allocator, 3), (std::vector<uint32_t>{3, 40, 41}));
    try {
        allocator.allocate();
        ADD_FAILURE() << "the file grew past its limit";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.number, kDatabaseFullError);
        EXPECT_NE(e.text.find("size limit of 1 GB"), std::string::npos) << e.text;
    }
    EXPECT_EQ(pager->pageCount(), 42u);
    allocator.free(3);
    EXPECT_EQ(allocator.allocate(), 3u);
    pager->commit();
}

TEST(PageAllocator, RollbackRestoresTheMapsAndTheFileSize) {
    TempDir dir;
    const std::string path = makeFile(dir, {1000, {20, 21}, 0, {}});
    const Bytes before = testing::readFileBytes(path);
    {
        auto pager = openPager(path);
        PageAllocator allocator(*pager);
        pager->begin();
        allocateMany(allocator, 50);
        allocator.free(100);
        setPageInMap(*pager, kTableMap, 1500, true, MapKind::Owned, allocator);
        ASSERT_EQ(globalRow(*pager).type, usagemap::kIndirect);
        pager->rollback();
        EXPECT_EQ(pager->pageCount(), 1000u);
        EXPECT_EQ(globalRow(*pager).type, usagemap::kInline);
        EXPECT_TRUE(allocator.isFree(20));
        EXPECT_FALSE(allocator.isFree(100));
        pager->begin();
        EXPECT_EQ(allocator.allocate(), 20u);
        pager->rollback();
    }
    EXPECT_EQ(testing::readFileBytes(path), before);
}

TEST(UsageMapWriter, SetsAndClearsBitsInsideAType0Map) {
    TempDir dir;
    auto pager = openPager(makeFile(dir, {40, {}, 0, {3, 4}}));
    PageAllocator allocator(*pager);
    pager->begin();
    setPageInMap(*pager, kTableMap, 30, true, MapKind::Owned, allocator);
    setPageInMap(*pager, kTableMap, 4, false, MapKind::Owned, allocator);
    setPageInMap(*pager, kTableMap, 3, true, MapKind::Owned, allocator);  // already set
    EXPECT_EQ(readUsageMap(*pager, kTableMap, {}), (std::vector<uint32_t>{3, 30}));
    EXPECT_EQ(readMapRow(*pager, kTableMap, {}).type, usagemap::kInline);
    pager->commit();
}

TEST(UsageMapWriter, ClearingAPageBeyondAType0MapChangesNothing) {
    TempDir dir;
    const std::string path = makeFile(dir, {1100, {10}, 0, {3}});
    const Bytes before = testing::readFileBytes(path);
    {
        auto pager = openPager(path);
        PageAllocator allocator(*pager);
        pager->begin();
        setPageInMap(*pager, kTableMap, 1050, false, MapKind::Owned, allocator);
        pager->commit();
    }
    EXPECT_EQ(testing::readFileBytes(path), before);
}

TEST(UsageMapWriter, TableMapConversionToType1KeepsEveryPage) {
    const struct {
        uint32_t start;
        std::set<uint32_t> pages;
        uint32_t added;
        size_t bitmapPages;
    } cases[] = {
        {0, {3, 4, 1023}, 1050, 1},
        {1024, {1030, 2047}, 20, 1},
        {16000, {16100, 16400}, 5, 2},       // the old window straddles two stretches
        {0, {3}, 20000, 2},                  // the new page needs a stretch of its own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("map starting at " + std::to_string(c.start) + ", adding " + std::to_string(c.added));
        TempDir dir;
        auto pager = openPager(makeFile(dir, {20010, {10, 11, 12, 13}, c.start, c.pages}));
        PageAllocator allocator(*pager);
        pager->begin();
        setPageInMap(*pager, kTableMap, c.added, true, MapKind::Owned, allocator);
        pager->commit();

        std::vector<uint32_t> expected(c.pages.begin(), c.pages.end());
        expected.push_back(c.added);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(readUsageMap(*pager, kTableMap, {}), expected);
        const MapRow map = readMapRow(*pager, kTableMap, {});
        EXPECT_EQ(map.type, usagemap::kIndirect);
        ASSERT_EQ(map.bitmapPages().size(), c.bitmapPages);
        // The bitmap pages came from the global map's free pages, lowest first, and are used now.
        for (size_t i = 0; i < c.bitmapPages; ++i) {
            EXPECT_EQ(map.bitmapPages()[i], 10 + i);
            EXPECT_FALSE(allocator.isFree(10 + i));
            EXPECT_EQ((*pager->page(10 + i))[0], usagemap::kBitmapPageType);
        }
        EXPECT_TRUE(allocator.isFree(10 + c.bitmapPages));
        EXPECT_EQ(pager->pageCount(), 20010u);

        pager->begin();
        setPageInMap(*pager, kTableMap, c.added, false, MapKind::Owned, allocator);
        pager->commit();
        EXPECT_EQ(readUsageMap(*pager, kTableMap, {}), std::vector<uint32_t>(c.pages.begin(), c.pages.end()));
    }
}

}  // namespace
}  // namespace tabrook

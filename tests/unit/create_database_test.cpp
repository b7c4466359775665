// A new database file: its header, global map, engine tables, catalog and permission rows, the
// consistency walk over it, refusal of an existing path, and no file left behind by a failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "engine/maint/create_database.h"
#include "engine/storage/catalog_rows.h"
#include "engine/storage/consistency.h"
#include "engine/storage/file_header.h"
#include "engine/storage/jet_file.h"
#include "engine/storage/journal.h"
#include "engine/storage/page_allocator.h"
#include "engine/storage/usage_map.h"
#include "engine/value/engine_error.h"
#include "tests/support/fault_vfs.h"
#include "tests/support/file_bytes.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

using testing::TempDir;

// Creates databases through createDatabase and examines the result from several sides: raw bytes
// for the header, JetFile for the catalog, table definitions and index pages, and checkConsistency
// for the whole. The tests of a good file share this helper, which writes with the plain posixVfs
// and hands back the path, so a test can read the bytes or open the file as it needs. The last two
// tests call createDatabase themselves, one on a path already taken and one through a FaultVfs
// that breaks a chosen step.
std::string createdFile(const TempDir& dir, const std::string& name = "new.mdb") {
    const std::string path = dir.file(name);
    createDatabase(posixVfs(), path);
    return path;
}

TEST(CreateDatabase, HeaderIsAJet3HeaderWithTheDefaultSortOrderAndCodePage) {
    TempDir dir;
    const testing::Bytes bytes = testing::readFileBytes(createdFile(dir));
    ASSERT_EQ(bytes.size() % kPageSize, 0u);
    const FileHeader header = readFileHeader(bytes, bytes.size(), "new.mdb");
    EXPECT_EQ(header.collationVersion, 1);
    EXPECT_EQ(header.sortOrder, 0x0409);
    EXPECT_EQ(header.codePage, 1252);
    EXPECT_EQ(header.databaseKey, 0u);

    // readFileHeader takes the bytes as stored, while these checks look at the unmasked page. The
    // mask therefore goes onto a copy, and the raw bytes stay usable for the checks from 0x600 on.
    std::vector<uint8_t> page0(bytes.begin(), bytes.begin() + kPageSize);
    applyHeaderMask(page0);
    EXPECT_EQ(page0[0x56], 0x1E);
    EXPECT_EQ(page0[0x57], 0x25);
    for (size_t i = 0x42; i < 0x56; ++i) EXPECT_EQ(page0[i], 0) << "password byte " << i;
    EXPECT_EQ(testing::getU32(bytes, 0x600), 0x01000101u);
    // The words are read low byte first, so 0x0100 is the byte pair 00 01, repeated up to the end
    // of the first page.
    for (size_t i = 0x604; i < kPageSize; i += 2) ASSERT_EQ(bytes[i] | bytes[i + 1] << 8, 0x0100) << "word at " << i;
}

TEST(CreateDatabase, NewFileIsConsistentAndItsGlobalMapFreesOnlyPagesPastTheEnd) {
    TempDir dir;
    const std::string path = createdFile(dir);
    auto file = JetFile::open(posixVfs(), path, true);
    // Comparing with an empty list instead of asking empty() makes a failure print the problems
    // that were found.
    EXPECT_EQ(checkConsistency(*file), std::vector<std::string>{});
    const uint32_t pages = file->pager().pageCount();
    EXPECT_EQ(pages, 20u);  // 18 structure pages, then the first catalog and permission pages
    PageAllocator allocator(file->pager());
    // With 20 pages, 0 to 19 must be in use and 20 to 1023 free: the map also covers pages the
    // file has not grown to yet.
    for (uint32_t page = 0; page < 1024; ++page) ASSERT_EQ(allocator.isFree(page), page >= pages) << "page " << page;
}

TEST(CreateDatabase, CatalogHoldsTheContainersTheDatabaseAndTheEngineTables) {
    TempDir dir;
    auto file = JetFile::open(posixVfs(), createdFile(dir), true);
    struct Expected {
        int32_t parentId;
        int16_t type;
    };
    // Name to {id, {parentId, type}}. The parent ids refer to other rows here: the four MSys
    // tables hang under Tables (0x0F000001) and MSysDb under Databases (0x0F000002). The engine
    // tables' ids 2 to 5 are also the pages of their definitions, which the next test opens.
    const std::map<std::string, std::pair<int32_t, Expected>> expected = {
        {"Tables", {0x0F000001, {0x0F000000, 3}}},
        {"Databases", {0x0F000002, {0x0F000000, 3}}},
        {"Relationships", {0x0F000003, {0x0F000000, 3}}},
        {"MSysDb", {0x10000000, {0x0F000002, 2}}},
        {"MSysObjects", {2, {0x0F000001, 1}}},
        {"MSysACEs", {3, {0x0F000001, 1}}},
        {"MSysQueries", {4, {0x0F000001, 1}}},
        {"MSysRelationships", {5, {0x0F000001, 1}}},
    };
    // The loop below walks the catalog's own entries, so it would not notice an absent one; the
    // size check does.
    ASSERT_EQ(file->catalog().size(), expected.size());
    const double now = currentDateTime().days;
    for (const CatalogEntry& entry : file->catalog()) {
        SCOPED_TRACE(entry.name);
        auto it = expected.find(entry.name);
        ASSERT_NE(it, expected.end());
        EXPECT_EQ(entry.id, it->second.first);
        EXPECT_EQ(entry.parentId, it->second.second.parentId);
        EXPECT_EQ(entry.type, it->second.second.type);
        // The cast compares the bit pattern with just the top bit set as an unsigned number,
        // whatever the sign of the stored field.
        EXPECT_EQ(static_cast<uint32_t>(entry.flags), 0x80000000u);
        EXPECT_EQ(entry.dateCreate, entry.dateUpdate);
        // Dates count in days, so 1.0 / 24 allows one hour between creation and the clock reading
        // above.
        EXPECT_NEAR(entry.dateCreate, now, 1.0 / 24);
    }
}

TEST(CreateDatabase, EngineTablesHaveTheirColumnsIndexesAndOneLeafPerIndex) {
    TempDir dir;
    auto file = JetFile::open(posixVfs(), createdFile(dir), true);
    struct Case {
        uint32_t page;
        const char* name;
        size_t columns;
        size_t realIndexes;
        size_t longValueColumns;
    };
    // In field order, MSysObjects has its definition on page 2, with 17 columns, 2 real indexes
    // and 7 long value maps.
    const Case cases[] = {{2, "MSysObjects", 17, 2, 7}, {3, "MSysACEs", 4, 1, 0}, {4, "MSysQueries", 7, 1, 1},
                          {5, "MSysRelationships", 8, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TableDefinition& def = file->tableDefinition(c.page, c.name);
        EXPECT_EQ(def.tableType, 0x53);
        EXPECT_EQ(def.columns.size(), c.columns);
        EXPECT_EQ(def.realIndexes.size(), c.realIndexes);
        EXPECT_EQ(def.longValueMaps.size(), c.longValueColumns);
        for (const ColumnDefinition& column : def.columns) EXPECT_TRUE(column.flags & 0x10) << column.name;
        for (const RealIndexDefinition& index : def.realIndexes) {
            const auto pages = readUsageMap(file->pager(), index.mapPointer, {c.name, -1});
            // The index's usage map must name the root page and nothing else, which shows that the
            // tree is a single page.
            EXPECT_EQ(pages, std::vector<uint32_t>{index.rootPage});
            // Three header fields are read from the page: its type at byte 0, the free count at 2
            // and the owning table's page at 4. A free count of 0x708 means that no entry is
            // stored.
            const PageRef root = file->pager().page(index.rootPage);
            EXPECT_EQ((*root)[0], 0x04);                  // a leaf
            EXPECT_EQ(readU32(root->data() + 4), c.page);  // owned by its table
            // Entries for the catalog and permission rows; none for the empty tables.
            EXPECT_EQ(readU16(root->data() + 2) == 0x708, def.rowCount == 0);
        }
    }
}

TEST(CreateDatabase, ExistingFileIsRefusedAndLeftAlone) {
    TempDir dir;
    const std::string path = dir.file("there.mdb");
    testing::writeFileBytes(path, {'k', 'e', 'e', 'p'});
    try {
        createDatabase(posixVfs(), path);
        // FAIL() returns from the test, so the byte comparison at the end runs only after a
        // refusal.
        FAIL() << "an existing file was overwritten";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.number, kFileExists);
    }
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(testing::readFileBytes(path), (testing::Bytes{'k', 'e', 'e', 'p'}));
}

// For n = 1, 2, ... the n-th write or flush fails: either the file is created whole, or nothing
// (no file, no journal) is left.
TEST(CreateDatabase, AFailedWriteOrFlushAtAnyStepLeavesNoFileBehind) {
    for (const testing::Fault fault : {testing::Fault::FailWrite, testing::Fault::FailSync}) {
        // A new directory for each kind of fault: the file names start again at fault1.mdb, and a
        // database left by the first kind would be refused as existing and counted as a failure.
        TempDir dir;
        int failures = 0;
        for (int step = 1;; ++step) {
            SCOPED_TRACE("fault " + std::to_string(int(fault)) + " at step " + std::to_string(step));
            // Stops the loop should the fault keep firing without end.
            ASSERT_LT(step, 500);
            const std::string path = dir.file("fault" + std::to_string(step) + ".mdb");
            testing::FaultVfs vfs;
            vfs.arm(fault, step);
            bool failed = false;
            try {
                createDatabase(vfs, path);
            } catch (const EngineError&) {
                failed = true;
            }
            if (failed) {
                ++failures;
                EXPECT_FALSE(std::filesystem::exists(path));
                EXPECT_FALSE(std::filesystem::exists(journalPathFor(path)));
            } else {
                // Opened through posixVfs, so an armed fault cannot disturb the check of the
                // finished file.
                auto file = JetFile::open(posixVfs(), path, true);
                EXPECT_EQ(checkConsistency(*file), std::vector<std::string>{});
                EXPECT_EQ(file->catalog().size(), 8u);
            }
            // A fault that did not fire means creation needs fewer than this many writes or
            // flushes, so every step has been tried. If creation flushed three times, steps 1 to 3
            // would fire and step 4 would end the loop.
            if (!vfs.fired()) break;
        }
        // Guards against a loop that ends at once because the fault did not reach createDatabase.
        EXPECT_GT(failures, 1);
    }
}

}  // namespace
}  // namespace tabrook

// The table definition writer on its own files: the layout of the encoded stream, definitions
// written and read back across pages, the descriptors of new columns, and what it refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/storage/pager.h"
#include "engine/storage/table_definition_writer.h"
#include "engine/value/engine_error.h"
#include "tests/support/file_bytes.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

using testing::Bytes;
using testing::TempDir;

const CodePage& cp1252() {
    return CodePage::get(1252);
}

// Definitions built with this header carry collation version 0 in their columns, and the tests
// compare that field after building a column and after reading one back.
FileHeader header() {
    FileHeader h;
    h.collationVersion = 0;  // as in some files, to see that it is copied
    return h;
}

// A file of `pages` zero pages with a pager over it.
struct ScratchFile {
    // Pages count from 0, so a file of three ends with page 2, the page sampleTable puts its
    // definition on by default, and the first page appended to it is 3.
    explicit ScratchFile(uint32_t pages) {
        path = dir.file("scratch.mdb");
        testing::writeFileBytes(path, Bytes(pages * kPageSize, 0));
        open();
    }
    void open() {
        // The old pager has to go before the file is opened again, since plain assignment would
        // build the new one while the old still lived. A test that calls open() after a commit
        // then reads what reached the file, not pages the old pager held.
        pager.reset();
        pager = std::make_unique<Pager>(posixVfs(), path,
                                        posixVfs().open(path, OpenMode::ReadWrite), false);
    }
    TableDefinition read(uint32_t page) { return readTableDefinition(*pager, page, cp1252(), "T"); }
    // The lambda looks up the pager when it is called, so it keeps working after open() has
    // replaced it, but it must not outlive this object.
    std::function<uint32_t()> appender() {
        return [this] { return pager->appendPage(); };
    }

    // Members are destroyed in reverse order, so with the directory declared first the pager is
    // gone before the directory that holds its file.
    TempDir dir;
    std::string path;
    std::unique_ptr<Pager> pager;
};

// Text(50), Long, Boolean, Double, Memo: two fixed areas of 4 and 8 bytes, two variable columns.
TableDefinition sampleTable(uint32_t tdefPage = 2) {
    return newTableDefinition(tdefPage, "T",
                              {{"Name", DataType::Text, 50, 0},
                               {"Id", DataType::Long, 0, columnattr::AutoIncrement},
                               {"Done", DataType::Boolean, 0, 0},
                               {"Price", DataType::Double, 0, 0},
                               {"Notes", DataType::Memo, 0, 0}},
                              header());
}

// Works on its own copy and returns it. The table passed in needs a long value column, as
// sampleTable has with Notes, because entry 0 of the long value maps is filled in below. The map
// pointers 0x1E00 to 0x1E04 all differ, so two of them written in each other's place would show.
TableDefinition withIndexes(TableDefinition def) {
    RealIndexDefinition real;
    // The key starts with column 1 and not column 0, so an encoder that sorted the key columns by
    // number would be noticed.
    real.columns = {{1, true}, {0, false}};
    // An index has ten column slots and two are used here. These bytes belong to the first three
    // unused slots; the other five are encoded as zero.
    real.unusedOrderBytes = {0x05, 0xD4, 0x29};
    real.rowsAtBuild = 275;
    real.distinctKeys = 149;
    real.mapPointer = 0x1E02;
    real.rootPage = 0x2B;
    real.flags = indexflag::Unique | indexflag::Required;
    def.realIndexes = {real};
    LogicalIndexDefinition logical;
    // A position in realIndexes, not a page or a column number. The encoder refuses one past the
    // end.
    logical.realIndex = 0;
    logical.kind = 1;
    logical.name = "PrimaryKey";
    def.logicalIndexes = {logical};
    def.ownedMap = 0x1E00;
    def.freeMap = 0x1E01;
    def.longValueMaps[0].usedMap = 0x1E03;
    def.longValueMaps[0].freeMap = 0x1E04;
    return def;
}

TEST(TableDefinitionWriter, StreamLayoutFollowsTheStoredOrder) {
    const TableDefinition def = withIndexes(sampleTable());
    const Bytes s = encodeTableDefinition(def, cp1252());
    // The last four bytes are the link to the next page. It is zero in the stream and gets its
    // value when the stream is cut into pages.
    const Bytes pageHeader = {0x02, 0x01, 'V', 'C', 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(pageHeader.begin(), pageHeader.end(), s.begin()));
    // The stored length counts the whole stream, with the eight bytes of page header.
    EXPECT_EQ(testing::getU32(s, 0x08), s.size());
    EXPECT_EQ(s[0x14], 0x4E);
    EXPECT_EQ(readU16(&s[0x15]), 5);  // max columns
    EXPECT_EQ(readU16(&s[0x17]), 2);  // variable
    EXPECT_EQ(readU16(&s[0x19]), 5);  // columns
    EXPECT_EQ(testing::getU32(s, 0x1B), 1u);
    EXPECT_EQ(testing::getU32(s, 0x1F), 1u);
    EXPECT_EQ(testing::getU32(s, 0x23), 0x1E00u);
    // The two statistics of the one real index fill 0x2B to 0x32, which is why the column
    // descriptors start at 0x33 here.
    EXPECT_EQ(testing::getU32(s, 0x2B), 275u);  // statistics
    EXPECT_EQ(testing::getU32(s, 0x2F), 149u);
    // Price: Double, number 3, after one var column, offset 4 (Boolean takes no fixed bytes).
    const Bytes price = {0x07, 3, 0, 1, 0, 3, 0, 0, 0, 0x09, 0x04, 0xE4, 0x04, 0x03, 4, 0, 8, 0};
    EXPECT_TRUE(std::equal(price.begin(), price.end(), s.begin() + 0x33 + 3 * 18));
    // The names follow the last descriptor, each as a length byte and its characters, so the place
    // of all that comes later depends on their lengths and is tracked in this variable.
    size_t at = 0x33 + 5 * 18;
    for (const char* name : {"Name", "Id", "Done", "Price", "Notes"}) {
        // A wrong length would put each later check at the wrong place, so the test stops here
        // instead of going on.
        ASSERT_EQ(s[at], std::strlen(name));
        EXPECT_EQ(std::string(s.begin() + at + 1, s.begin() + at + 1 + s[at]), name);
        at += 1 + s[at];
    }
    // Each slot is a two-byte column number and an order byte: column 1 with 1, column 0 with 0,
    // then unused slots marked FF FF that keep their own order byte. These 18 bytes cover six of
    // the ten slots.
    const Bytes real = {1,    0,    1,    0,    0,    0,    0xFF, 0xFF, 0x05,
                        0xFF, 0xFF, 0xD4, 0xFF, 0xFF, 0x29, 0xFF, 0xFF, 0};
    EXPECT_TRUE(std::equal(real.begin(), real.end(), s.begin() + at));
    // Ten slots of three bytes end at 0x1E, where the map pointer begins. The root page and one
    // byte of flags follow.
    EXPECT_EQ(testing::getU32(s, at + 0x1E), 0x1E02u);
    EXPECT_EQ(testing::getU32(s, at + 0x22), 0x2Bu);
    EXPECT_EQ(s[at + 0x26], 0x09);
    // 30 bytes of slots, two four-byte pointers and the flag byte make 39.
    at += 39;
    // The last byte is the kind set in withIndexes.
    const Bytes logical = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 4, 4, 1};
    EXPECT_TRUE(std::equal(logical.begin(), logical.end(), s.begin() + at));
    at += 20;
    // Ten is the length of PrimaryKey, so the length byte and the name take 11 bytes.
    EXPECT_EQ(s[at], 10);
    at += 11;
    // One entry for each long value column: its number, here 4 for Notes, then the used and the
    // free map as four bytes each. FF FF ends the list, and nothing may follow it.
    const Bytes tail = {4, 0, 0x03, 0x1E, 0, 0, 0x04, 0x1E, 0, 0, 0xFF, 0xFF};
    ASSERT_EQ(s.size(), at + tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), s.begin() + at));
}

// A definition whose stream needs `columns` extra Text columns with long names.
TableDefinition wideTable(int columns) {
    TableDefinition def = withIndexes(sampleTable());
    // Each new column is worked out from the table as it stands and then added, so the next one
    // sees it. With i = 7 the name has 20 characters and the column costs 18 + 1 + 20 = 39 bytes
    // of stream. The sample has five columns and a table takes 255, so 250 is the most that can be
    // asked for.
    for (int i = 0; i < columns; ++i)
        appendColumn(
            def,
            newColumnDefinition(
                def, {"wide column number " + std::to_string(i), DataType::Text, 20, 0}, header()));
    return def;
}

size_t encodedSize(const TableDefinition& def) {
    return encodeTableDefinition(def, cp1252()).size();
}

// The sample table grown with Byte columns and a longer index name to exactly `size` bytes.
TableDefinition filledTo(size_t size) {
    // The sample encodes to 248 bytes and the size asked for must not be less, because the
    // subtraction at the end is unsigned. For 300 bytes, one column brings it to 279, a second
    // would reach 310, and 21 letters on the index name make up the rest.
    TableDefinition def = withIndexes(sampleTable());
    while (encodedSize(def) + 18 + 13 <= size) {  // a descriptor and a 12-character name
        const std::string number = std::to_string(def.columns.size());
        // The padding keeps each name at 12 characters however many digits the number has, so a
        // column costs exactly 31 bytes. The number grows with the table, which keeps the names
        // different.
        const std::string name = "c" + std::string(11 - number.size(), 'x') + number;
        appendColumn(def, newColumnDefinition(def, {name, DataType::Byte, 0, 0}, header()));
    }
    // At most 30 bytes are left here, so the name stays short enough for its single length byte.
    def.logicalIndexes[0].name += std::string(size - encodedSize(def), 'k');
    return def;
}

TEST(TableDefinitionWriter, WrittenDefinitionsReadBackAtEverySize) {
    // One page; the first page and then a continuation filled to the last byte, and one byte more.
    const size_t twoFull = kPageSize + kPageSize - 8;
    std::vector<TableDefinition> defs = {withIndexes(sampleTable()), filledTo(kPageSize),
                                         filledTo(kPageSize + 1),    filledTo(twoFull),
                                         filledTo(twoFull + 1),      wideTable(150)};
    // The page limits are only tested if filledTo hits its sizes exactly, so two of them are
    // checked before anything is written.
    ASSERT_EQ(encodedSize(defs[1]), kPageSize);
    ASSERT_EQ(encodedSize(defs[4]), twoFull + 1);

    for (const TableDefinition& def : defs) {
        const Bytes stream = encodeTableDefinition(def, cp1252());
        SCOPED_TRACE(stream.size());
        ScratchFile file(3);
        file.pager->begin();
        writeNewTableDefinition(*file.pager, def, cp1252(), file.appender());
        file.pager->commit();
        file.open();
        // One byte over a page gives 2 + 0 = 2 pages, and so does a full continuation. One byte
        // more makes the division give 1, for three pages.
        const size_t pages =
            stream.size() <= kPageSize ? 1 : 2 + (stream.size() - kPageSize - 1) / (kPageSize - 8);
        // Pages 0 and 1 come before the definition and its first page was already in the file, so
        // only the continuations make the file grow.
        EXPECT_EQ(file.pager->pageCount(), 2 + pages);
        const TableDefinition back = file.read(2);
        // Encoding what was read compares each stored field at once. The checks after it look at a
        // few fields by themselves.
        EXPECT_TRUE(encodeTableDefinition(back, cp1252()) == stream);
        EXPECT_EQ(back.columns.size(), def.columns.size());
        // Reading yields an order byte for each of the eight unused slots, although only three
        // were given.
        EXPECT_EQ(back.realIndexes[0].unusedOrderBytes,
                  (std::vector<uint8_t>{0x05, 0xD4, 0x29, 0, 0, 0, 0, 0}));
        EXPECT_EQ(back.realIndexes[0].distinctKeys, 149u);
        EXPECT_EQ(back.columns[1].collationVersion, 0);
    }
}

TEST(TableDefinitionWriter, NewDefinitionIgnoresAStaleChainOnItsPage) {
    // Six pages, so that 4 and 5 exist already and can be handed out as continuation pages.
    ScratchFile file(6);
    // Page 2 holds an old two-page definition continuing on page 4.
    file.pager->begin();
    const TableDefinition old = wideTable(50);
    // Together these limits make the old definition take exactly two pages, so a single
    // continuation is asked for.
    ASSERT_GT(encodedSize(old), kPageSize);
    ASSERT_LE(encodedSize(old), 2 * kPageSize - 8);
    writeNewTableDefinition(*file.pager, old, cp1252(), [] { return 4u; });
    file.pager->commit();
    const Bytes before = testing::readFileBytes(file.path);
    ASSERT_EQ(testing::getU32(before, 2 * kPageSize + 4), 4u);

    // The new two-page definition continues on the page it is given, not on the stale page 4.
    file.pager->begin();
    writeNewTableDefinition(*file.pager, wideTable(49), cp1252(), [] { return 5u; });
    file.pager->commit();
    file.open();
    EXPECT_EQ(readU32(file.pager->page(2)->data() + 4), 5u);
    // Page 4 must keep each of its bytes: it is neither written again nor cleared.
    const Bytes after = testing::readFileBytes(file.path);
    EXPECT_TRUE(std::equal(after.begin() + 4 * kPageSize, after.begin() + 5 * kPageSize,
                           before.begin() + 4 * kPageSize));
    // The five sample columns and the 49 added ones.
    EXPECT_EQ(file.read(2).columns.size(), 54u);
}

TEST(TableDefinitionWriter, RewriteReusesTheChainAndFreesWhatItNoLongerNeeds) {
    ScratchFile file(3);
    file.pager->begin();
    writeNewTableDefinition(*file.pager, wideTable(160), cp1252(), file.appender());
    ASSERT_EQ(file.pager->pageCount(), 6u);  // pages 2, 3, 4, 5
    std::vector<uint32_t> freed;
    auto release = [&](uint32_t page) { freed.push_back(page); };
    // The return type has to be written out, since a body that only throws would be deduced as
    // returning void. A call to this allocator fails the test.
    auto noAllocation = []() -> uint32_t { throw std::runtime_error("no page needed"); };
    const TableDefinition smaller = wideTable(60);
    ASSERT_EQ((encodedSize(smaller) - 1) / kPageSize, 1u);  // two pages
    writeTableDefinition(*file.pager, smaller, cp1252(), noAllocation, release);
    // The pages past the new end are released in chain order. Pages 2 and 3 stay in use.
    EXPECT_EQ(freed, std::vector<uint32_t>({4, 5}));
    EXPECT_EQ(readU32(file.pager->page(2)->data() + 4), 3u);
    // The link of the new last page has to be cleared, or a reader would follow it into the
    // released page 4.
    EXPECT_EQ(readU32(file.pager->page(3)->data() + 4), 0u);
    // Read through the same pager before the commit, so the rewritten pages are already visible
    // inside the transaction.
    EXPECT_EQ(file.read(2).columns.size(), 65u);
    file.pager->commit();
}

TEST(TableDefinitionWriter, CountersAreTheOnlyBytesTheFastPathWrites) {
    ScratchFile file(3);
    TableDefinition def = withIndexes(sampleTable());
    file.pager->begin();
    writeNewTableDefinition(*file.pager, def, cp1252(), file.appender());
    file.pager->commit();
    // Everything in the file before the counters change. Only the eight bytes patched in below may
    // differ afterwards.
    Bytes expected = testing::readFileBytes(file.path);
    def.rowCount = 0x01020304;
    def.autoNumber = 0xA0B0C0D0;
    def.columns.pop_back();  // not written by the fast path
    file.pager->begin();
    writeTableCounters(*file.pager, def);
    file.pager->commit();
    testing::putU32(expected, 2 * kPageSize + 0x0C, 0x01020304);
    testing::putU32(expected, 2 * kPageSize + 0x10, 0xA0B0C0D0);
    // The pager is closed first, so the comparison sees the file as it is left behind.
    file.pager.reset();
    EXPECT_TRUE(testing::readFileBytes(file.path) == expected);
}

TEST(TableDefinitionWriter, CountersRefuseAPageThatHoldsNoDefinition) {
    ScratchFile file(3);
    // With a transaction open, the refusal can only come from what page 2 holds, which is all
    // zeros here.
    file.pager->begin();
    try {
        writeTableCounters(*file.pager, sampleTable());
        FAIL() << "a zero page was taken for a definition";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.number, err::DamagedFile);
    }
}

TEST(TableDefinitionWriter, WritingNeedsATransactionAndSensiblePages) {
    ScratchFile file(3);
    // The table must need more than one page, or the page allocators below would not be called.
    const TableDefinition wide = wideTable(100);
    try {
        writeNewTableDefinition(*file.pager, wide, cp1252(), file.appender());
        FAIL() << "written outside a transaction";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.number, 3034);
    }
    file.pager->begin();
    for (uint32_t bad : {2u, 1u, 99u}) {  // its own page, page 1, past the end
        SCOPED_TRACE(bad);
        // The transaction stays open from one bad page to the next, so each refusal must leave the
        // pager able to take the next attempt.
        EXPECT_THROW(writeNewTableDefinition(*file.pager, wide, cp1252(), [bad] { return bad; }),
                     EngineError);
    }
}

struct AppendCase {
    ColumnSpec spec;
    // The slot index counts the variable columns before this one, so a fixed column has one too.
    // The offset is 12 after the 4 bytes of Id and the 8 of Price, and 0 for variable columns and
    // Boolean. Length is the size of the type where that is fixed, so the 999 asked for Single
    // becomes 4.
    uint16_t number, varIndex, fixedOffset, length;
    // In these cases 0x02 is set throughout, 0x01 marks fixed storage, 0x04 an automatic Long and
    // 0x40 an automatic Guid.
    uint8_t flags;
};

TEST(TableDefinitionWriter, AppendedColumnsTakeTheNextNumberSlotAndOffset) {
    // sampleTable: Name var 0, Id @0..4, Done (mask), Price @4..12, Notes var 1.
    const std::vector<AppendCase> cases = {
        {{"B", DataType::Byte, 0, 0}, 5, 2, 12, 1, 0x03},
        {{"T", DataType::Text, 20, 0}, 5, 2, 0, 20, 0x02},
        {{"Y", DataType::Boolean, 0, 0}, 5, 2, 0, 1, 0x03},
        {{"C", DataType::Currency, 0, 0}, 5, 2, 12, 8, 0x03},
        {{"G", DataType::Guid, 0, columnattr::AutoIncrement}, 5, 2, 12, 16, 0x43},
        {{"V", DataType::Long, 0, columnattr::Variable | columnattr::AutoIncrement},
         5,
         2,
         0,
         4,
         0x06},
        {{"F", DataType::Binary, 241, columnattr::Fixed}, 5, 2, 12, 241, 0x03},
        {{"O", DataType::LongBinary, 0, 0}, 5, 2, 0, 0, 0x02},
        {{"S", DataType::Single, 999, 0}, 5, 2, 12, 4, 0x03},
    };
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(c.spec.name);
        // A fresh table for each case, so that the expected number is 5 every time.
        TableDefinition def = sampleTable();
        const ColumnDefinition column = newColumnDefinition(def, c.spec, header());
        EXPECT_EQ(column.number, c.number);
        EXPECT_EQ(column.secondNumber, c.number);
        EXPECT_EQ(column.varIndex, c.varIndex);
        EXPECT_EQ(column.fixedOffset, c.fixedOffset);
        EXPECT_EQ(column.length, c.length);
        EXPECT_EQ(column.flags, c.flags);
        EXPECT_EQ(column.collationVersion, 0);
        EXPECT_EQ(column.sortOrder, 0x0409);
        EXPECT_EQ(column.codePage, 1252);
        const size_t lvals = def.longValueMaps.size();
        appendColumn(def, column);
        EXPECT_EQ(def.maxColumns, 6);
        EXPECT_EQ(def.variableColumns, column.isFixed() ? 2 : 3);
        EXPECT_EQ(def.longValueMaps.size(), lvals + (column.isLongValue() ? 1 : 0));
        // Only a long value column adds an entry of its own. Otherwise the last one is still that
        // of Notes, column 4.
        EXPECT_EQ(def.longValueMaps.back().columnNumber, column.isLongValue() ? 5 : 4);
    }
}

TEST(TableDefinitionWriter, AppendedColumnSkipsNumbersOfDroppedColumns) {
    TableDefinition def = sampleTable();
    def.columns.erase(def.columns.begin() + 3);  // Price dropped: its number and bytes stay taken
    def.maxColumns = 5;
    const ColumnDefinition column =
        newColumnDefinition(def, {"Price2", DataType::Integer, 0, 0}, header());
    // Four columns are left, but their count must not be used as the next number, because Notes
    // still has number 4.
    EXPECT_EQ(column.number, 5);
    EXPECT_EQ(column.fixedOffset, 4);  // the fixed area as the remaining columns define it
}

TEST(TableDefinitionWriter, NewTableCountsItsColumnsAndListsItsLongValues) {
    const TableDefinition def = newTableDefinition(40, "Orders",
                                                   {{"A", DataType::Memo, 0, 0},
                                                    {"B", DataType::Integer, 0, 0},
                                                    {"C", DataType::LongBinary, 0, 0},
                                                    {"D", DataType::Date, 0, 0},
                                                    {"E", DataType::Byte, 0, 0}},
                                                   header());
    EXPECT_EQ(def.tdefPage, 40u);
    EXPECT_EQ(def.tableType, 0x4E);
    EXPECT_EQ(def.maxColumns, 5);
    EXPECT_EQ(def.variableColumns, 2);
    ASSERT_EQ(def.longValueMaps.size(), 2u);
    EXPECT_EQ(def.longValueMaps[0].columnNumber, 0);
    EXPECT_EQ(def.longValueMaps[1].columnNumber, 2);
    std::vector<uint16_t> offsets, slots;
    for (const auto& column : def.columns) {
        offsets.push_back(column.fixedOffset);
        slots.push_back(column.varIndex);
    }
    // B takes bytes 0 to 1, D bytes 2 to 9, and E starts at 10. The variable columns A and C have
    // offset 0 and take no room in the fixed area.
    EXPECT_EQ(offsets, (std::vector<uint16_t>{0, 0, 0, 2, 10}));
    // Each slot is the number of variable columns before the column: B comes after A and gets 1, D
    // and E come after A and C and get 2.
    EXPECT_EQ(slots, (std::vector<uint16_t>{0, 1, 1, 2, 2}));
}

struct RefusedCase {
    ColumnSpec spec;
    int error;
};

// Names are judged by form and then against the table without regard to case, so PRICE collides
// with Price. A Text size must lie between 1 and 255. The attributes must suit the type and not
// contradict each other.
TEST(TableDefinitionWriter, RefusesColumnsItCannotDefine) {
    const std::vector<RefusedCase> cases = {
        {{"", DataType::Long, 0, 0}, 3125},
        {{" lead", DataType::Long, 0, 0}, 3125},
        {{"a.b", DataType::Long, 0, 0}, 3125},
        {{"a[b]", DataType::Long, 0, 0}, 3125},
        {{std::string(65, 'n'), DataType::Long, 0, 0}, 3125},
        {{"PRICE", DataType::Long, 0, 0}, 3191},
        {{"t", DataType::Text, 0, 0}, err::InvalidArgument},
        {{"t", DataType::Text, 256, 0}, err::InvalidArgument},
        {{"m", DataType::Memo, 0, columnattr::Fixed}, 3259},
        {{"y", DataType::Boolean, 0, columnattr::Variable}, 3259},
        {{"x", DataType::Text, 10, columnattr::AutoIncrement}, 3259},
        {{"z", DataType::Long, 0, columnattr::Fixed | columnattr::Variable}, 3259},
        {{"u", static_cast<DataType>(13), 0, 0}, 3259},
    };
    const TableDefinition def = sampleTable();
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.spec.name);
        try {
            newColumnDefinition(def, c.spec, header());
            // This records the failure and goes on, so one accepted column does not hide the cases
            // after it.
            ADD_FAILURE() << "accepted";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.number, c.error) << e.text;
        }
    }
    // 64 characters is the longest name allowed, one less than the refused case.
    EXPECT_NO_THROW(
        newColumnDefinition(def, {std::string(64, 'n'), DataType::Long, 0, 0}, header()));
}

TEST(TableDefinitionWriter, RefusesTheColumnAfterNumber254) {
    TableDefinition def = sampleTable();
    // The sample has numbers 0 to 4 and the loop hands out 5 to 254. The count is then 255 and the
    // next number would be 255.
    while (def.maxColumns < 255)
        appendColumn(
            def, newColumnDefinition(
                     def, {"c" + std::to_string(def.maxColumns), DataType::Byte, 0, 0}, header()));
    try {
        newColumnDefinition(def, {"last", DataType::Byte, 0, 0}, header());
        FAIL() << "a 256th column number";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.number, 3190);
    }
}

TEST(TableDefinitionWriter, RefusesDefinitionsItCannotStore) {
    TableDefinition unencodable = sampleTable();
    unencodable.columns[0].name = "\xE6\x97\xA5";  // not in code page 1252
    TableDefinition longName = sampleTable();
    // Set directly on the column, past the limit of 64 that newColumnDefinition applies. The
    // encoder has its own limit, because a length byte cannot hold 256.
    longName.columns[0].name = std::string(256, 'n');
    TableDefinition danglingIndex = withIndexes(sampleTable());
    danglingIndex.logicalIndexes[0].realIndex = 1;
    TableDefinition wideIndex = withIndexes(sampleTable());
    // One column more than the ten slots of a real index.
    wideIndex.realIndexes[0].columns.resize(11);
    const std::vector<std::pair<TableDefinition, int>> cases = {
        {unencodable, err::ConversionFailed},
        {longName, err::InvalidArgument},
        {danglingIndex, err::InvalidArgument},
        {wideIndex, err::InvalidArgument},
    };
    for (const auto& [def, error] : cases) {
        try {
            encodeTableDefinition(def, cp1252());
            ADD_FAILURE() << "encoded";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.number, error) << e.text;
        }
    }
}

}  // namespace
}  // namespace tabrook

// readTableDefinition: assembling the tdef byte stream across continuation pages and decoding it.
#include "engine/storage/table_definition.h"

#include <set>

#include "engine/storage/bytes.h"
#include "engine/storage/damage.h"

namespace tabrook {
namespace {

constexpr uint8_t kTdefPageType = 0x02;
constexpr size_t kTdefHeader = 8;
// The last field is two bytes at 0x10, so a descriptor ends at 18.
constexpr size_t kColumnDescriptor = 18;
// Ten key slots of 3 bytes, two 4-byte page values and a flag byte: 30 + 8 + 1.
constexpr size_t kRealIndexDescriptor = 39;
constexpr size_t kLogicalIndexDescriptor = 20;
// Where the fixed fields end: 12 bytes before the row count plus 31 bytes of counters, counts and
// map pointers make 43.
constexpr size_t kFirstBlock = 0x2B;

// Bounds-checked reading of the tdef stream.
class Cursor {
public:
    // The end is the declared length, not the buffer's size, so the unused tail of the last page
    // is not decoded. The bytes are held by reference and must outlive the cursor.
    Cursor(const std::vector<uint8_t>& bytes, size_t end, const DamageSite& site)
        : bytes_(bytes), end_(end), site_(site) {}
    // Returns the start of the next n bytes and moves past them. Since each field is fetched
    // through here, a truncated definition ends as damage instead of a read beyond the stream.
    const uint8_t* take(size_t n) {
        if (pos_ + n > end_) raiseDamage(site_, "the table definition ends too early");
        const uint8_t* p = bytes_.data() + pos_;
        pos_ += n;
        return p;
    }
    size_t position() const { return pos_; }
    // The target is not checked here; the next take raises damage if it lies past the end.
    void seek(size_t pos) { pos_ = pos; }

private:
    const std::vector<uint8_t>& bytes_;
    size_t end_;
    size_t pos_ = 0;
    DamageSite site_;
};

std::vector<uint8_t> assembleStream(Pager& pager, uint32_t firstPage, const DamageSite& site) {
    std::vector<uint8_t> stream;
    std::set<uint32_t> seen;
    uint32_t number = firstPage;
    while (true) {
        // A copy whose page is the one being read, so a message names the faulty continuation page
        // and not the first page.
        DamageSite where = site;
        where.page = number;
        if (!seen.insert(number).second) raiseDamage(where, "the table definition's pages form a loop");
        PageRef page = pager.page(number, where);
        if ((*page)[0] != kTdefPageType || (*page)[2] != 'V' || (*page)[3] != 'C')
            raiseDamage(where, "expected a table definition page");
        // The first page goes in whole, which makes stream offsets equal to its page offsets.
        // Later pages drop their header so that fields split across pages join up.
        const size_t skip = stream.empty() ? 0 : kTdefHeader;
        stream.insert(stream.end(), page->begin() + skip, page->end());
        if (stream.size() >= 0x0C) {
            // The length sits at offset 8 of the first page. Reading stops once it is covered,
            // whatever the last link says, and the stream may run past it because whole pages are
            // added.
            const uint32_t declared = readU32(stream.data() + 8);
            if (declared <= stream.size()) break;
        }
        number = readU32(page->data() + 4);
        if (number == 0) raiseDamage(where, "the table definition is longer than its pages");
    }
    return stream;
}

// The length byte counts stored bytes in the file's code page, not characters. Zero gives an empty
// name.
std::string readName(Cursor& in, const CodePage& codePage) {
    const uint8_t length = *in.take(1);
    const uint8_t* bytes = in.take(length);
    return codePage.decode(std::string_view(reinterpret_cast<const char*>(bytes), length));
}

}  // namespace

// Searches by number because a column's number need not equal its position in the vector. Returns
// null when no column has it; the pointer lasts only until the vector changes.
const ColumnDefinition* TableDefinition::columnByNumber(uint16_t number) const {
    for (const auto& column : columns)
        if (column.number == number) return &column;
    return nullptr;
}

// Decodes strictly in stored order, since most parts have no offset of their own: each begins
// where the one before it ended. encodeTableDefinition writes the same order, so a change to one
// needs the same change in the other.
TableDefinition readTableDefinition(Pager& pager, uint32_t tdefPage, const CodePage& codePage,
                                    const std::string& tableName) {
    DamageSite site{tableName, tdefPage};
    const std::vector<uint8_t> stream = assembleStream(pager, tdefPage, site);
    const uint32_t length = readU32(stream.data() + 8);
    if (length < kFirstBlock) raiseDamage(site, "the table definition is too short");
    Cursor in(stream, length, site);
    in.seek(0x0C);

    TableDefinition def;
    def.tdefPage = tdefPage;
    def.name = tableName;
    def.rowCount = readU32(in.take(4));
    def.autoNumber = readU32(in.take(4));
    def.tableType = *in.take(1);
    def.maxColumns = readU16(in.take(2));
    def.variableColumns = readU16(in.take(2));
    const uint16_t columnCount = readU16(in.take(2));
    const uint32_t logicalCount = readU32(in.take(4));
    const uint32_t realCount = readU32(in.take(4));
    def.ownedMap = readU32(in.take(4));
    def.freeMap = readU32(in.take(4));
    // Checked before the counts size the vectors below, so a damaged 4-byte count cannot ask for a
    // huge allocation.
    if (columnCount > 255 || realCount > 255 || logicalCount > 255)
        raiseDamage(site, "the table definition has impossible counts");

    // Real indexes are stored in two places: the statistics of all of them here, their descriptors
    // after the column names. The second loop completes the entries made here.
    def.realIndexes.resize(realCount);
    for (auto& index : def.realIndexes) {
        const uint8_t* d = in.take(8);
        index.rowsAtBuild = readU32(d);
        index.distinctKeys = readU32(d + 4);
    }
    def.columns.resize(columnCount);
    for (auto& column : def.columns) {
        const uint8_t* d = in.take(kColumnDescriptor);
        // Tested before the cast, so an unknown code does not become a DataType.
        if (!isKnownDataType(d[0]))
            raiseDamage(site, "a column has the unknown type code " + std::to_string(d[0]));
        column.type = static_cast<DataType>(d[0]);
        column.number = readU16(d + 1);
        column.varIndex = readU16(d + 3);
        column.flags = d[0x0D];
        column.fixedOffset = readU16(d + 0x0E);
        column.length = readU16(d + 0x10);
        column.secondNumber = readU16(d + 5);
        column.collationVersion = readU16(d + 7);
        column.sortOrder = readU16(d + 9);
        column.codePage = readU16(d + 0x0B);
        if (column.number >= 255) raiseDamage(site, "a column number is out of range");
    }
    // The names follow the last descriptor as one run, in the same order.
    for (auto& column : def.columns) column.name = readName(in, codePage);

    for (auto& index : def.realIndexes) {
        const uint8_t* d = in.take(kRealIndexDescriptor);
        int slot = 0;
        for (; slot < 10; ++slot) {
            const uint16_t number = readU16(d + 3 * slot);
            // The first unused slot ends the key. With two key columns the loop stops at slot 2
            // and the next one keeps the order bytes of slots 2 to 9, eight in all, for the writer
            // to put back.
            if (number == 0xFFFF) break;
            index.columns.push_back({number, d[3 * slot + 2] != 0});
        }
        for (; slot < 10; ++slot) index.unusedOrderBytes.push_back(d[3 * slot + 2]);
        index.mapPointer = readU32(d + 0x1E);
        index.rootPage = readU32(d + 0x22);
        index.flags = d[0x26];
    }
    def.logicalIndexes.resize(logicalCount);
    for (auto& index : def.logicalIndexes) {
        const uint8_t* d = in.take(kLogicalIndexDescriptor);
        index.number = readU32(d);
        index.realIndex = readU32(d + 4);
        index.relationshipSide = d[8];
        index.otherIndex = readI32(d + 9);
        index.otherTable = readU32(d + 0x0D);
        index.cascadeUpdates = d[0x11];
        index.cascadeDeletes = d[0x12];
        index.kind = d[0x13];
        // realIndex is a zero-based position in realIndexes, so with three real indexes 2 is the
        // highest accepted.
        if (index.realIndex >= realCount)
            raiseDamage(site, "a logical index points to a missing real index");
    }
    for (auto& index : def.logicalIndexes) index.name = readName(in, codePage);

    // This list has no count; 0xFFFF ends it and cannot be taken for a column, whose numbers stay
    // below 255. If the end mark is missing, take raises damage at the declared length.
    while (true) {
        const uint16_t number = readU16(in.take(2));
        if (number == 0xFFFF) break;
        LongValueColumnMaps maps;
        maps.columnNumber = number;
        maps.usedMap = readU32(in.take(4));
        maps.freeMap = readU32(in.take(4));
        def.longValueMaps.push_back(maps);
    }
    return def;
}

}  // namespace tabrook

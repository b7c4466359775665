// Encoding a TableDefinition as the tdef stream, laying it over its pages, and building the
// descriptors of new columns and tables.
#include "engine/storage/table_definition_writer.h"

#include <algorithm>
#include <set>

#include "engine/storage/bytes.h"
#include "engine/storage/damage.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

constexpr uint8_t kTdefPageType = 0x02;
constexpr size_t kTdefHeader = 8;
// The stream bytes one continuation page can hold, 2040 on a 2048-byte page.
constexpr size_t kContinuationCapacity = kPageSize - kTdefHeader;
constexpr size_t kIndexSlots = 10;
constexpr uint16_t kUnusedSlot = 0xFFFF;
// Also the limit for the numbers themselves, which run from 0 to 254.
constexpr uint16_t kMaxColumnNumbers = 255;  // a row's column count is one byte
constexpr size_t kMaxNameCharacters = 64;

constexpr int kNoTransaction = 3034;
constexpr int kInvalidName = 3125;
constexpr int kTooManyFields = 3190;
constexpr int kDuplicateField = 3191;
constexpr int kInvalidFieldType = 3259;

// Collects the stream by appending, so the order of calls is the stored layout. There is no
// padding between fields.
class StreamBuilder {
  public:
    void u8(uint8_t v) { bytes_.push_back(v); }
    void u16(uint16_t v) { writeU16(grow(2), v); }
    void u32(uint32_t v) { writeU32(grow(4), v); }
    void name(const std::string& utf8, const CodePage& codePage, const std::string& table) {
        const std::string stored = codePage.encode(utf8);
        // Measured after encoding, because the length is stored in one byte and counts encoded
        // bytes.
        if (stored.size() > 255)
            throw EngineError(err::InvalidArgument, "the name '" + utf8 + "' in table '" + table +
                                                        "' is too long to store");
        u8(uint8_t(stored.size()));
        bytes_.insert(bytes_.end(), stored.begin(), stored.end());
    }
    // Handed out for changing, so that the length can be set once the stream is complete and the
    // vector moved out.
    std::vector<uint8_t>& bytes() { return bytes_; }

  private:
    // Appends n zero bytes and returns their start. The pointer is good only until the next
    // append, which may move the buffer.
    uint8_t* grow(size_t n) {
        bytes_.resize(bytes_.size() + n);
        return bytes_.data() + bytes_.size() - n;
    }
    std::vector<uint8_t> bytes_;
};

[[noreturn]] void refuse(const TableDefinition& def, const std::string& what) {
    throw EngineError(err::InvalidArgument,
                      "cannot store the definition of table '" + def.name + "': " + what);
}

// Repeats the limits readTableDefinition sets on counts, column numbers and real-index positions,
// so that a definition it would call damaged is refused before a page changes. It adds that an
// index has at least one column and no more than the descriptor's ten slots.
void checkStorable(const TableDefinition& def) {
    if (def.columns.size() > kMaxColumnNumbers) refuse(def, "too many columns");
    if (def.realIndexes.size() > 255 || def.logicalIndexes.size() > 255)
        refuse(def, "too many indexes");
    for (const auto& column : def.columns)
        if (column.number >= kMaxColumnNumbers) refuse(def, "a column number is out of range");
    for (const auto& index : def.realIndexes)
        if (index.columns.empty() || index.columns.size() > kIndexSlots)
            refuse(def, "an index must have 1 to 10 columns");
    for (const auto& index : def.logicalIndexes)
        if (index.realIndex >= def.realIndexes.size())
            refuse(def, "a logical index has no real index");
}

// The first page holds kPageSize stream bytes, as its header is part of the stream; the rest is
// divided by the continuation capacity, rounded up. With 2048-byte pages, 2048 bytes need one
// page, 2049 and 4088 need two, and 4089 needs three. The early return also keeps the unsigned
// subtraction from wrapping.
size_t pagesFor(size_t streamLength) {
    if (streamLength <= kPageSize) return 1;
    return 1 + (streamLength - kPageSize + kContinuationCapacity - 1) / kContinuationCapacity;
}

// Fetches a page and checks its type byte and 'VC' mark, so that a wrong link is reported before
// its bytes are used as a definition.
PageRef tdefPage(Pager& pager, uint32_t number, const DamageSite& site) {
    PageRef page = pager.page(number, site);
    if ((*page)[0] != kTdefPageType || (*page)[2] != 'V' || (*page)[3] != 'C')
        raiseDamage(site, "expected a table definition page");
    return page;
}

// The pages the stored definition occupies, in stream order (as readTableDefinition finds them).
std::vector<uint32_t> storedChain(Pager& pager, const TableDefinition& def) {
    DamageSite site{def.name, def.tdefPage};
    PageRef first = tdefPage(pager, def.tdefPage, site);
    // The count comes from the length stored on the page, not from def, which may already hold a
    // column the pages do not.
    const size_t count = pagesFor(readU32(first->data() + 8));
    std::vector<uint32_t> chain{def.tdefPage};
    std::set<uint32_t> seen{def.tdefPage};
    PageRef page = first;
    while (chain.size() < count) {
        const uint32_t next = readU32(page->data() + 4);
        if (next == 0) raiseDamage(site, "the table definition is longer than its pages");
        // From here on, messages name the page just reached.
        site.page = next;
        if (!seen.insert(next).second)
            raiseDamage(site, "the table definition's pages form a loop");
        page = tdefPage(pager, next, site);
        chain.push_back(next);
    }
    return chain;
}

// Lays the stream over the chain's pages in order, takes more when they run out and frees those
// left over. The first page stays the same, since the catalog refers to the table by it.
void layOut(Pager& pager, const TableDefinition& def, const std::vector<uint8_t>& stream,
            const std::vector<uint32_t>& chain, const std::function<uint32_t()>& allocatePage,
            const std::function<void(uint32_t)>& freePage) {
    pager.checkWritable();
    if (!pager.inTransaction())
        throw EngineError(kNoTransaction,
                          "writing the definition of table '" + def.name + "' needs a transaction");
    const size_t needed = pagesFor(stream.size());
    std::vector<uint32_t> pages(chain.begin(), chain.begin() + std::min(needed, chain.size()));
    // All pages are obtained before the first one is written, because each page stores the number
    // of the next. It also means that a page refused here leaves the definition's pages unwritten.
    while (pages.size() < needed) {
        const uint32_t page = allocatePage();
        // A page outside the file, or one already in the old chain or the new list, would
        // overwrite part of this definition or make its links loop.
        if (page < 2 || page >= pager.pageCount() || std::count(chain.begin(), chain.end(), page) ||
            std::count(pages.begin(), pages.end(), page))
            refuse(def, "page " + std::to_string(page) + " cannot continue it");
        pages.push_back(page);
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        // The first page skips the stream's 8 header bytes, which are written separately below
        // with the real link. A stream of 5000 bytes puts 8 to 2047 on the first page, 2048 to
        // 4087 on the second and 4088 to 4999 on the third.
        const size_t from = i == 0 ? kTdefHeader : kPageSize + (i - 1) * kContinuationCapacity;
        const size_t to =
            std::min(stream.size(), i == 0 ? kPageSize : from + kContinuationCapacity);
        PageBytes& bytes = pager.modify(pages[i]);
        // Clears what the page held before, so the space after the stream's end is zero.
        bytes.fill(0);
        bytes[0] = kTdefPageType;
        bytes[1] = 0x01;
        bytes[2] = 'V';
        bytes[3] = 'C';
        // Zero marks the last page; readers take it as the end of the chain.
        writeU32(bytes.data() + 4, i + 1 < pages.size() ? pages[i + 1] : 0);
        std::copy(stream.begin() + from, stream.begin() + to, bytes.begin() + kTdefHeader);
    }
    // Pages the shorter stream no longer needs. The last page kept already has a zero link, so
    // nothing in the chain leads to them.
    for (size_t i = needed; i < chain.size(); ++i) freePage(chain[i]);
}

size_t utf8Length(const std::string& text) {
    return std::count_if(text.begin(), text.end(),
                         [](char c) { return (uint8_t(c) & 0xC0) != 0x80; });
}

// Folds A to Z and nothing else; other letters must match byte for byte to count as the same name.
std::string foldAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// def holds the columns accepted so far, so while a new table is being built this also catches two
// specs with the same name.
void checkColumnName(const TableDefinition& def, const std::string& name) {
    const bool badCharacter = std::any_of(name.begin(), name.end(), [](char c) {
        return uint8_t(c) < 0x20 || c == '.' || c == '!' || c == '`' || c == '[' || c == ']';
    });
    if (name.empty() || name.front() == ' ' || badCharacter ||
        utf8Length(name) > kMaxNameCharacters)
        throw EngineError(kInvalidName, "'" + name + "' is not a valid field name");
    // Compared without regard to ASCII case, so "Total" is refused beside "TOTAL"; the message
    // shows the existing spelling.
    for (const auto& column : def.columns)
        if (foldAscii(column.name) == foldAscii(name))
            throw EngineError(
                kDuplicateField,
                "table '" + def.name + "' already has a field named '" + column.name + "'");
}

bool hasSize(DataType type) {
    return type == DataType::Text || type == DataType::Binary;
}

bool isLongValue(DataType type) {
    return type == DataType::Memo || type == DataType::LongBinary;
}

// The highest end of any fixed column, not the sum of the widths, so gaps between columns are
// kept. A Long at 0 and a Double at 4 give 12. Booleans are left out because they live in the null
// mask, and a table without other fixed columns gives 0.
uint16_t fixedAreaEnd(const TableDefinition& def) {
    uint16_t end = 0;
    for (const auto& column : def.columns)
        if (column.isFixed() && column.type != DataType::Boolean)
            end = std::max<uint16_t>(end, uint16_t(column.fixedOffset + column.length));
    return end;
}

}  // namespace

// Writes the fields in the order readTableDefinition takes them; the two must change together. The
// result is one unbroken stream that knows nothing of pages, which layOut splits. It throws before
// any page is touched, both for limits and for names that cannot be stored.
std::vector<uint8_t> encodeTableDefinition(const TableDefinition& def, const CodePage& codePage) {
    checkStorable(def);
    StreamBuilder out;
    out.u8(kTdefPageType);
    out.u8(0x01);
    out.u8('V');
    out.u8('C');
    out.u32(0);  // next page: set when laid over pages
    out.u32(0);  // tdef_len: set below
    out.u32(def.rowCount);
    out.u32(def.autoNumber);
    out.u8(def.tableType);
    out.u16(def.maxColumns);
    out.u16(def.variableColumns);
    out.u16(uint16_t(def.columns.size()));
    out.u32(uint32_t(def.logicalIndexes.size()));
    out.u32(uint32_t(def.realIndexes.size()));
    out.u32(def.ownedMap);
    out.u32(def.freeMap);
    // The statistics stand apart from the index descriptors, which come after the column names.
    for (const auto& index : def.realIndexes) {
        out.u32(index.rowsAtBuild);
        out.u32(index.distinctKeys);
    }
    for (const auto& column : def.columns) {
        out.u8(uint8_t(column.type));
        out.u16(column.number);
        out.u16(column.varIndex);
        out.u16(column.secondNumber);
        out.u16(column.collationVersion);
        out.u16(column.sortOrder);
        out.u16(column.codePage);
        out.u8(column.flags);
        out.u16(column.fixedOffset);
        out.u16(column.length);
    }
    for (const auto& column : def.columns) out.name(column.name, codePage, def.name);
    for (const auto& index : def.realIndexes) {
        for (size_t slot = 0; slot < kIndexSlots; ++slot) {
            if (slot < index.columns.size()) {
                out.u16(index.columns[slot].columnNumber);
                out.u8(index.columns[slot].ascending ? 1 : 0);
            } else {
                // Position among the unused slots: with two key columns, slot 2 takes the first
                // kept byte. An index that was not read from a file has none and gets zeros.
                const size_t unused = slot - index.columns.size();
                out.u16(kUnusedSlot);
                out.u8(unused < index.unusedOrderBytes.size() ? index.unusedOrderBytes[unused] : 0);
            }
        }
        out.u32(index.mapPointer);
        out.u32(index.rootPage);
        out.u8(index.flags);
    }
    for (const auto& index : def.logicalIndexes) {
        out.u32(index.number);
        out.u32(index.realIndex);
        out.u8(index.relationshipSide);
        // The value may be negative: -1 is stored as 0xFFFFFFFF, and the signed read turns it
        // back.
        out.u32(static_cast<uint32_t>(index.otherIndex));
        out.u32(index.otherTable);
        out.u8(index.cascadeUpdates);
        out.u8(index.cascadeDeletes);
        out.u8(index.kind);
    }
    for (const auto& index : def.logicalIndexes) out.name(index.name, codePage, def.name);
    for (const auto& maps : def.longValueMaps) {
        out.u16(maps.columnNumber);
        out.u32(maps.usedMap);
        out.u32(maps.freeMap);
    }
    // Ends the long-value list, which has no count. It is written even when the list is empty,
    // because the reader looks for it.
    out.u16(0xFFFF);
    std::vector<uint8_t>& stream = out.bytes();
    // The length counts from the type byte, header included, which is how pagesFor and the reader
    // compare it with the page size.
    writeU32(stream.data() + 8, uint32_t(stream.size()));
    // stream is a reference to the builder's member, so without the move the return would copy it.
    return std::move(stream);
}

// For a definition already on its pages: storedChain reads the old length and links from
// def.tdefPage, which must therefore hold a valid definition. Encoding comes first, so a
// definition that cannot be stored fails before the pages are read.
void writeTableDefinition(Pager& pager, const TableDefinition& def, const CodePage& codePage,
                          const std::function<uint32_t()>& allocatePage,
                          const std::function<void(uint32_t)>& freePage) {
    const std::vector<uint8_t> stream = encodeTableDefinition(def, codePage);
    layOut(pager, def, stream, storedChain(pager, def), allocatePage, freePage);
}

// For a page just allocated: nothing is read from it, and it forms the whole chain. A stream needs
// at least one page, so no page is ever left over and the empty freePage is not called.
void writeNewTableDefinition(Pager& pager, const TableDefinition& def, const CodePage& codePage,
                             const std::function<uint32_t()>& allocatePage) {
    const std::vector<uint8_t> stream = encodeTableDefinition(def, codePage);
    layOut(pager, def, stream, {def.tdefPage}, allocatePage, [](uint32_t) {});
}

// Changes the two counters in place, at the offsets the full encoding gives them, without writing
// the rest of the definition. Other changes in def are not stored.
void writeTableCounters(Pager& pager, const TableDefinition& def) {
    // Called for its check alone: it raises damage before modify if this is not a definition page.
    tdefPage(pager, def.tdefPage, DamageSite{def.name, def.tdefPage});
    PageBytes& bytes = pager.modify(def.tdefPage);
    writeU32(bytes.data() + 0x0C, def.rowCount);
    writeU32(bytes.data() + 0x10, def.autoNumber);
}

// Works out the descriptor from the table as it stands and leaves def unchanged; appendColumn must
// follow before the next column is made, or both would get the same number and place.
ColumnDefinition newColumnDefinition(const TableDefinition& def, const ColumnSpec& spec,
                                     const FileHeader& header) {
    checkColumnName(def, spec.name);
    // Numbers come from maxColumns, which appendColumn only raises, so a table can run out of
    // numbers while it holds fewer than 255 columns.
    if (def.maxColumns >= kMaxColumnNumbers || def.columns.size() >= kMaxColumnNumbers)
        throw EngineError(kTooManyFields, "table '" + def.name + "' has too many fields");
    const DataType type = spec.type;
    const std::string field = "field '" + spec.name + "'";
    if (!isKnownDataType(int(type)))
        throw EngineError(kInvalidFieldType, field + " has an unknown data type");

    const bool askedFixed = spec.attributes & columnattr::Fixed;
    const bool askedVariable = spec.attributes & columnattr::Variable;
    if (askedFixed && askedVariable)
        throw EngineError(kInvalidFieldType, field + " cannot be both fixed and variable");
    // With neither attribute given, Text, Binary, Memo and Long Binary are variable and the other
    // types fixed. An explicit choice wins, so a Long may be variable and a Text fixed, within the
    // two refusals below.
    const bool fixed = askedFixed || (!askedVariable && !hasSize(type) && !isLongValue(type));
    if (fixed && isLongValue(type))
        throw EngineError(kInvalidFieldType,
                          field + ": a " + dataTypeName(type) + " field cannot be fixed");
    // A Boolean's value is its bit in the null mask, so it has no variable data to point to.
    if (!fixed && type == DataType::Boolean)
        throw EngineError(kInvalidFieldType, field + ": a Boolean field cannot be variable");

    ColumnDefinition column;
    column.type = type;
    column.name = spec.name;
    column.number = def.maxColumns;
    column.secondNumber = column.number;
    // The next free variable slot. A fixed column gets it too, where it is the count of variable
    // columns before it.
    column.varIndex = def.variableColumns;
    column.collationVersion = header.collationVersion;
    column.sortOrder = header.sortOrder;
    column.codePage = header.codePage;
    column.flags = columnflag::Always | (fixed ? columnflag::Fixed : 0);
    // One attribute becomes one of two flags: a Long counts up from the table's autoNumber, a GUID
    // column is filled with new GUIDs.
    if (spec.attributes & columnattr::AutoIncrement) {
        if (type == DataType::Long)
            column.flags |= columnflag::AutoIncrement;
        else if (type == DataType::Guid)
            column.flags |= columnflag::ReplicationId;
        else
            throw EngineError(kInvalidFieldType,
                              field + ": only Long and GUID fields can number themselves");
    }
    if (hasSize(type)) {
        if (spec.size < 1 || spec.size > 255)
            throw EngineError(err::InvalidArgument, field + " needs a size from 1 to 255, not " +
                                                        std::to_string(spec.size));
        column.length = spec.size;
    } else {
        column.length = uint16_t(fieldSizeOf(type, 0));
    }
    // Placed directly after the present fixed columns, whose offsets do not move, so rows already
    // stored keep their layout. Variable and Boolean columns leave it 0.
    if (fixed && type != DataType::Boolean) column.fixedOffset = fixedAreaEnd(def);
    return column;
}

// Keeps the table's counts in step with its columns. The column's varIndex was taken before
// variableColumns goes up here, so the first variable column has slot 0. A long-value column also
// gets a map entry with zero pointers, which the caller must fill before writing.
void appendColumn(TableDefinition& def, ColumnDefinition column) {
    def.maxColumns = std::max<uint16_t>(def.maxColumns, uint16_t(column.number + 1));
    if (!column.isFixed()) ++def.variableColumns;
    if (column.isLongValue()) def.longValueMaps.push_back({column.number, 0, 0});
    def.columns.push_back(std::move(column));
}

TableDefinition newTableDefinition(uint32_t tdefPage, const std::string& name,
                                   const std::vector<ColumnSpec>& columns,
                                   const FileHeader& header) {
    TableDefinition def;
    def.tdefPage = tdefPage;
    def.name = name;
    def.tableType = 0x4E;
    // Each column is appended before the next is made, so numbers, slots and offsets build on one
    // another. Long, Text and Double by default get numbers 0, 1 and 2 and varIndex 0, 0 and 1,
    // and the Double lies at offset 4, behind the Long.
    for (const ColumnSpec& spec : columns)
        appendColumn(def, newColumnDefinition(def, spec, header));
    return def;
}

}  // namespace tabrook

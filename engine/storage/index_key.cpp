// Index key segments per column type.
#include "engine/storage/index_key.h"

#include <array>
#include <cstring>
#include <string>

#include "engine/storage/damage.h"
#include "engine/storage/text_sort.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

// Turns row values into bytes whose plain byte-by-byte order is the index's order, and reads
// stored keys back just far enough to find a Null. encodeIndexKey finds the key columns' positions
// and has appendKeySegment add one segment per column. indexHoldsRow and keyHasNull answer from a
// row's values, while keyBytesHoldNull answers from key bytes, stepping over segments with
// valueLength. The writers and valueLength must agree on each segment's length, so a format change
// has to touch both.
constexpr uint8_t kNullFlag = 0x00;
constexpr uint8_t kValueFlag = 0x7F;
// 9 is above the largest real count, 8, so ascending a longer value sorts after one that ends on
// the same eight bytes. Descending, that count becomes F7 while the marker stays 09, so the longer
// value sorts first, as it must.
constexpr uint8_t kMoreMarker = 0x09;  // a Binary piece followed by more data; never inverted
constexpr size_t kPiece = 8;
constexpr int kNotIndexable = 3259;

// `bits` as `width` big-endian bytes with the top bit inverted (signed integers).
void putSigned(IndexKey& key, uint64_t bits, int width) {
    // Without the inversion negative numbers would sort after positive ones. As an Integer, -1
    // (FFFF) becomes 7F FF, 0 becomes 80 00 and 1 becomes 80 01.
    bits ^= uint64_t(1) << (8 * width - 1);
    for (int i = width - 1; i >= 0; --i) key.push_back(uint8_t(bits >> (8 * i)));
}

// IEEE bits big-endian: positive numbers get the sign bit set, negative ones every bit inverted.
void putFloat(IndexKey& key, uint64_t bits, int width) {
    const uint64_t sign = uint64_t(1) << (8 * width - 1);
    // Inverting a negative number makes a larger magnitude sort lower: as a Single, -2.0 gives 3F
    // FF FF FF, -1.0 gives 40 7F FF FF and 1.0 gives BF 80 00 00. For width 4 the inversion also
    // sets the upper half of `bits`, which the loop below never writes.
    bits = (bits & sign) ? ~bits : (bits | sign);
    for (int i = width - 1; i >= 0; --i) key.push_back(uint8_t(bits >> (8 * i)));
}

// Pieces of 8 bytes; a full piece with more after it ends in 09, the last piece is padded with
// zeros and ends in the count of its real bytes. Descending inverts all but the 09 markers.
void putBinary(IndexKey& key, const uint8_t* data, size_t size, bool ascending) {
    const uint8_t flip = ascending ? 0x00 : 0xFF;
    size_t at = 0;
    // The body runs at least once, so an empty value still gets a piece: eight zeros and the count
    // 0. Ten bytes give two pieces, the second holding 2 real bytes, 6 zeros and 02; exactly eight
    // bytes give one piece ending in 08.
    do {
        const size_t real = std::min(kPiece, size - at);
        for (size_t i = 0; i < kPiece; ++i) key.push_back(uint8_t((i < real ? data[at + i] : 0) ^ flip));
        at += real;
        key.push_back(at < size ? kMoreMarker : uint8_t(real ^ flip));
    } while (at < size);
}

template <typename T>
uint64_t bitsOf(T value) {
    static_assert(sizeof(T) <= 8);
    uint64_t bits = 0;
    // On a little-endian machine the value lands in the low bytes and the rest stay zero, with no
    // sign extension: the Integer -1 gives FFFF. putSigned and putFloat look for the sign at the
    // width's own top bit.
    std::memcpy(&bits, &value, sizeof(T));
    return bits;
}

}  // namespace

// Appends after whatever the key already holds and leaves those bytes unchanged. Descending is
// applied in one place per type: Boolean, Null and the Binary pieces flip as they are written,
// Text passes the direction on, and the fixed-width types are inverted at the end. The early
// returns keep a segment from being inverted twice.
void appendKeySegment(IndexKey& key, DataType type, bool ascending, const Value& value,
                      const CodePage& codePage) {
    if (type == DataType::Memo || type == DataType::LongBinary)
        throw EngineError(kNotIndexable, std::string("a ") + dataTypeName(type) + " field cannot be indexed");
    const size_t start = key.size();
    const uint8_t flip = ascending ? 0x00 : 0xFF;
    if (type == DataType::Boolean) {
        const bool truth = !value.isNull() && value.asBoolean();
        key.push_back(kValueFlag ^ flip);
        // Ascending, True is 7F 00 and False 7F FF, so True sorts first; descending they are 80 FF
        // and 80 00.
        key.push_back(uint8_t((truth ? 0x00 : 0xFF) ^ flip));
        return;
    }
    if (value.isNull()) {
        // A Null is the flag alone, with no value bytes: 00 sorts before 7F ascending, and FF
        // after 80 descending.
        key.push_back(kNullFlag ^ flip);
        return;
    }
    if (type == DataType::Text) {
        // The stored bytes are encoded at the key's end, moved aside and replaced by the segment.
        codePage.encodeAppend(value.asText(), key);
        const size_t length = key.size() - start;
        std::array<char, 512> onStack;
        std::string onHeap;
        char* stored = onStack.data();
        if (length > onStack.size()) {
            onHeap.resize(length);
            stored = onHeap.data();
        }
        if (length > 0) std::memcpy(stored, key.data() + start, length);
        // Cutting back to the old length drops the encoded bytes, so only the sort segment follows
        // the earlier columns.
        key.resize(start);
        appendTextKeySegment(key, std::string_view(stored, length), ascending);
        return;
    }
    key.push_back(kValueFlag);
    // Binary and Guid return before the final inversion, so their flag is flipped here. The other
    // types keep 7F for now and have it inverted with their value.
    if (type == DataType::Binary || type == DataType::Guid) key.back() ^= flip;  // pieces flip themselves
    switch (type) {
        case DataType::Byte: key.push_back(value.asByte()); break;
        case DataType::Integer: putSigned(key, bitsOf(value.asInteger()), 2); break;
        case DataType::Long: putSigned(key, bitsOf(value.asLong()), 4); break;
        case DataType::Currency: putSigned(key, bitsOf(value.asCurrency().scaled), 8); break;
        case DataType::Single: putFloat(key, bitsOf(value.asSingle()), 4); break;
        case DataType::Double: putFloat(key, bitsOf(value.asDouble()), 8); break;
        case DataType::Date: putFloat(key, bitsOf(value.asDate().days), 8); break;
        case DataType::Binary: {
            const auto& bytes = value.asBinary();
            putBinary(key, bytes.data(), bytes.size(), ascending);
            return;
        }
        case DataType::Guid: {
            const auto& b = value.asGuid().bytes;
            // GUID text order: Data1, Data2 and Data3 big-endian, then the last 8 bytes as stored.
            const std::array<uint8_t, 16> ordered{b[3], b[2], b[1], b[0], b[5],  b[4],  b[7],  b[6],
                                                  b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]};
            // Sixteen bytes make two pieces, ending in 09 and in 08 (F7 descending), so with its
            // flag a Guid segment is 19 bytes long.
            putBinary(key, ordered.data(), ordered.size(), ascending);
            return;
        }
        default: throw EngineError(kNotIndexable, std::string("a ") + dataTypeName(type) + " field cannot be indexed");
    }
    // Starts at this segment's flag, not at the key's beginning, or earlier columns would be
    // inverted too. A descending Integer 1 turns from 7F 80 01 into 80 7F FE.
    if (!ascending)
        for (size_t i = start; i < key.size(); ++i) key[i] = uint8_t(~key[i]);
}

// The result follows index.columns, not the table's order, so positions[k] belongs to
// index.columns[k]; encodeIndexKey pairs them by that rule.
std::vector<size_t> keyColumnPositions(const TableDefinition& table, const RealIndexDefinition& index) {
    std::vector<size_t> positions;
    for (const IndexColumn& column : index.columns) {
        size_t i = 0;
        while (i < table.columns.size() && table.columns[i].number != column.columnNumber) ++i;
        if (i == table.columns.size())
            raiseDamage({table.name, table.tdefPage},
                        "an index names column " + std::to_string(column.columnNumber) + ", which does not exist");
        positions.push_back(i);
    }
    return positions;
}

// Looks the positions up on each call; a caller with many rows can find them once and use the
// overload below.
IndexKey encodeIndexKey(const TableDefinition& table, const RealIndexDefinition& index,
                        const std::vector<Value>& row, const CodePage& codePage) {
    return encodeIndexKey(table, index, keyColumnPositions(table, index), row, codePage);
}

IndexKey encodeIndexKey(const TableDefinition& table, const RealIndexDefinition& index,
                        std::span<const size_t> positions, const std::vector<Value>& row,
                        const CodePage& codePage) {
    IndexKey key;
    for (size_t k = 0; k < positions.size(); ++k) {
        const ColumnDefinition& column = table.columns[positions[k]];
        appendKeySegment(key, column.type, index.columns[k].ascending, row.at(positions[k]), codePage);
    }
    return key;
}

bool keyHasNull(const TableDefinition& table, const RealIndexDefinition& index, const std::vector<Value>& row) {
    return keyHasNull(table, keyColumnPositions(table, index), row);
}

bool keyHasNull(const TableDefinition& table, std::span<const size_t> positions, const std::vector<Value>& row) {
    // Booleans are passed over because appendKeySegment writes a Null Boolean as False.
    for (size_t position : positions)
        if (table.columns[position].type != DataType::Boolean && row.at(position).isNull()) return true;
    return false;
}

namespace {

// The length of the value bytes of a non-null segment of `type` starting at key[at] (after its
// flag), or 0 when the key ends first.
size_t valueLength(DataType type, std::span<const uint8_t> key, size_t at, uint8_t flip) {
    // Bytes that end exactly at the key's end still count as complete.
    auto fixed = [&](size_t n) { return at + n <= key.size() ? n : 0; };
    switch (type) {
        case DataType::Boolean:
        case DataType::Byte: return fixed(1);
        case DataType::Integer: return fixed(2);
        case DataType::Long:
        case DataType::Single: return fixed(4);
        case DataType::Currency:
        case DataType::Double:
        case DataType::Date: return fixed(8);
        case DataType::Binary:
        case DataType::Guid:
            // Looks at the last byte of each 9-byte piece. No flip is needed: the marker is 09 in
            // both directions, and inverted counts lie between F7 and FF.
            for (size_t end = at + kPiece + 1; end <= key.size(); end += kPiece + 1)
                if (key[end - 1] != kMoreMarker) return end - at;
            return 0;
        case DataType::Text: {
            // After the flip is undone, bytes of 10 hex and above are skipped; the first lower
            // byte begins the tail.
            size_t end = at;
            while (end < key.size() && uint8_t(key[end] ^ flip) >= 0x10) ++end;  // primary weights
            // The diacritic tail: 4-bit values after a leading 0, up to the first 0 after it.
            for (bool first = true; end < key.size(); first = false) {
                const uint8_t b = uint8_t(key[end++] ^ flip);
                // The first tail byte has a 0 in its upper half by design, so only its lower half
                // can end the segment; later either half can. For 60 61 02 30 the tail starts at
                // 02 and ends in the lower half of 30, giving length 4.
                if ((!first && (b >> 4) == 0) || (b & 0x0F) == 0) return end - at;
            }
            return 0;
        }
        default: return 0;
    }
}

}  // namespace

bool keyBytesHoldNull(const TableDefinition& table, const RealIndexDefinition& index,
                      std::span<const uint8_t> key) {
    size_t at = 0;
    for (const IndexColumn& column : index.columns) {
        const ColumnDefinition* definition = table.columnByNumber(column.columnNumber);
        if (!definition || at >= key.size()) return false;
        const uint8_t flip = column.ascending ? 0x00 : 0xFF;
        // A Null found here settles the answer, so the walk never has to step over a segment
        // without value bytes.
        if (definition->type != DataType::Boolean && uint8_t(key[at] ^ flip) == kNullFlag) return true;
        const size_t length = valueLength(definition->type, key, at + 1, flip);
        if (length == 0) return false;
        // One flag byte plus the value: after a Long at 0 the next segment starts at 5.
        at += 1 + length;
    }
    return false;
}

bool indexHoldsRow(const TableDefinition& table, const RealIndexDefinition& index,
                   const std::vector<Value>& row) {
    if (!(index.flags & indexflag::IgnoreNulls)) return true;
    // One key column that is Boolean or not Null is enough to keep the row, so the pair (Null, 5)
    // still has an entry.
    for (size_t position : keyColumnPositions(table, index))
        if (table.columns[position].type == DataType::Boolean || !row.at(position).isNull()) return true;
    return false;
}

}  // namespace tabrook

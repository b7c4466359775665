// RowKeyEncoder: numbers and dates turned from their stored little-endian bytes into key order,
// Text weighed from its stored bytes; other types go through the row's decoded value.
#include "engine/storage/index_row_key.h"

#include <string_view>

#include "engine/storage/index_key.h"
#include "engine/storage/text_sort.h"

namespace tabrook {
namespace {

constexpr uint8_t kValueFlag = 0x7F;

// Whether decoding and encoding give every single byte back unchanged, so that a stored text's
// bytes are the bytes its value encodes to.
bool everyByteRoundTrips(const CodePage& codePage) {
    try {
        for (int b = 0; b < 256; ++b) {
            const std::string byte(1, char(b));
            if (codePage.encode(codePage.decode(byte)) != byte) return false;
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// `width` stored little-endian bytes as a big-endian signed key (top bit inverted).
void putSigned(std::vector<uint8_t>& key, const uint8_t* stored, size_t width) {
    const size_t at = key.size();
    for (size_t i = width; i-- > 0;) key.push_back(stored[i]);
    key[at] ^= 0x80;
}

// IEEE bits big-endian: positive numbers get the sign bit set, negative ones every bit inverted.
void putFloat(std::vector<uint8_t>& key, const uint8_t* stored, size_t width) {
    const bool negative = stored[width - 1] & 0x80;
    const size_t at = key.size();
    for (size_t i = width; i-- > 0;) key.push_back(negative ? uint8_t(~stored[i]) : stored[i]);
    if (!negative) key[at] |= 0x80;
}

size_t numberWidth(DataType type) {
    switch (type) {
        case DataType::Byte:
            return 1;
        case DataType::Integer:
            return 2;
        case DataType::Long:
        case DataType::Single:
            return 4;
        case DataType::Currency:
        case DataType::Double:
        case DataType::Date:
            return 8;
        default:
            return 0;
    }
}

}  // namespace

RowKeyEncoder::RowKeyEncoder(const TableDefinition& table, const RealIndexDefinition& index,
                             const CodePage& codePage)
    : table_(table),
      codePage_(codePage),
      positions_(keyColumnPositions(table, index)),
      ignoresNulls_(index.flags & indexflag::IgnoreNulls),
      storedTextIsKeyText_(everyByteRoundTrips(codePage)) {
    for (size_t k = 0; k < positions_.size(); ++k)
        columns_.push_back(
            {positions_[k], table.columns[positions_[k]].type, index.columns[k].ascending});
}

bool RowKeyEncoder::appendColumn(const KeyColumn& column, const RowDecoder& row,
                                 std::vector<uint8_t>& key) const {
    const size_t width = numberWidth(column.type);
    const bool text = column.type == DataType::Text && storedTextIsKeyText_;
    if (width == 0 && !text) {  // Boolean, Binary, GUID and the types that refuse a key
        const Value value = row.value(column.position);
        appendKeySegment(key, column.type, column.ascending, value, codePage_);
        return column.type == DataType::Boolean || !value.isNull();
    }
    const auto stored = row.storedBytes(column.position);
    const uint8_t flip = column.ascending ? 0x00 : 0xFF;
    if (stored.empty() || stored.size() < width) {
        // Null, an empty text, or bytes too short (which the decoded value reports as damage).
        const Value value = row.value(column.position);
        appendKeySegment(key, column.type, column.ascending, value, codePage_);
        return !value.isNull();
    }
    if (text) {
        appendTextKeySegment(
            key, std::string_view(reinterpret_cast<const char*>(stored.data()), stored.size()),
            column.ascending);
        return true;
    }
    const size_t start = key.size();
    key.push_back(kValueFlag);
    switch (column.type) {
        case DataType::Byte:
            key.push_back(stored[0]);
            break;
        case DataType::Single:
        case DataType::Double:
        case DataType::Date:
            putFloat(key, stored.data(), width);
            break;
        default:
            putSigned(key, stored.data(), width);
            break;
    }
    if (flip)
        for (size_t i = start; i < key.size(); ++i) key[i] = uint8_t(~key[i]);
    return true;
}

RowKeyFacts RowKeyEncoder::append(const RowDecoder& row, std::vector<uint8_t>& key) const {
    RowKeyFacts facts;
    bool anyValue = false;
    for (const KeyColumn& column : columns_) {
        const bool present = appendColumn(column, row, key);
        if (present) {
            anyValue = true;
        } else if (!facts.hasNull) {
            facts.hasNull = true;
            facts.firstNullColumn = column.position;
        }
    }
    facts.holdsRow = !ignoresNulls_ || anyValue;
    return facts;
}

RowKeyFacts RowKeyEncoder::entry(const RowDecoder& row, RowId id,
                                 std::vector<uint8_t>& entry) const {
    entry.clear();
    const RowKeyFacts facts = append(row, entry);
    entry.push_back(uint8_t(id.page >> 16));
    entry.push_back(uint8_t(id.page >> 8));
    entry.push_back(uint8_t(id.page));
    entry.push_back(id.row);
    return facts;
}

}  // namespace tabrook

// encodeRow: value bytes per column type, then the row laid out as RowDecoder reads it
// (jet3-storage.md 4.1-4.3). Every row ends in the offset table, nvar and the null mask.
#include "engine/storage/row_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>

#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

constexpr int kFieldTooLong = 3163;
constexpr int kRecordTooLarge = 3047;

const char* kindName(Value::Kind kind) {
    static const char* const names[] = {"Null",   "Boolean", "Byte", "Integer", "Long",   "Currency",
                                        "Single", "Double",  "Date", "Text",    "Binary", "GUID"};
    return names[static_cast<int>(kind)];
}

template <typename T>
void putLittleEndian(T value, uint8_t* out) {
    static_assert(std::is_trivially_copyable_v<T>);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &value, sizeof(T));
    } else {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i) out[i] = uint8_t(bits >> (8 * i));
    }
}

template <typename T>
void appendLittleEndian(T value, std::vector<uint8_t>& out) {
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    putLittleEndian(value, out.data() + at);
}

[[noreturn]] [[gnu::noinline]] void throwWrongKind(const ColumnDefinition& column,
                                                   const Value& value) {
    std::string text = "field \"" + column.name + "\" (" + dataTypeName(column.type) +
                       ") cannot hold a " + kindName(value.kind()) + " value";
    if (column.isLongValue()) text += "; it takes its stored long-value field as Binary";
    throw EngineError(err::TypeMismatch, text);
}

inline void checkKind(const ColumnDefinition& column, const Value& value) {
    const Value::Kind wanted = column.isLongValue() ? Value::Kind::Binary : kindOfType(column.type);
    if (value.kind() != wanted) throwWrongKind(column, value);
}

// Appends the stored bytes of a non-null, non-Boolean value to `out`.
void appendFieldBytes(const ColumnDefinition& column, const Value& value, const CodePage& codePage,
                      std::vector<uint8_t>& out) {
    checkKind(column, value);
    switch (column.type) {
        case DataType::Byte: out.push_back(value.asByte()); return;
        case DataType::Integer: appendLittleEndian(value.asInteger(), out); return;
        case DataType::Long: appendLittleEndian(value.asLong(), out); return;
        case DataType::Currency: appendLittleEndian(value.asCurrency().scaled, out); return;
        case DataType::Single: appendLittleEndian(value.asSingle(), out); return;
        case DataType::Double: appendLittleEndian(value.asDouble(), out); return;
        case DataType::Date: appendLittleEndian(value.asDate().days, out); return;
        case DataType::Guid: {
            const Guid guid = value.asGuid();
            out.insert(out.end(), guid.bytes.begin(), guid.bytes.end());
            return;
        }
        case DataType::Text: {
            const size_t start = out.size();
            codePage.encodeAppend(value.asText(), out);
            if (out.size() - start > column.length)
                throw EngineError(kFieldTooLong, "the text for field \"" + column.name +
                                                     "\" is longer than its size " +
                                                     std::to_string(column.length));
            return;
        }
        case DataType::Binary:
            if (value.asBinary().size() > column.length)
                throw EngineError(kFieldTooLong, "the data for field \"" + column.name +
                                                     "\" is longer than its size " +
                                                     std::to_string(column.length));
            out.insert(out.end(), value.asBinary().begin(), value.asBinary().end());
            return;
        case DataType::Memo:
        case DataType::LongBinary:
            if (!value.asBinary().empty() && value.asBinary().size() < 12)
                throw EngineError(err::InvalidArgument, "the long-value field for \"" + column.name +
                                                            "\" is shorter than its 12-byte header");
            out.insert(out.end(), value.asBinary().begin(), value.asBinary().end());
            return;
        case DataType::Boolean: return;
    }
}

// What encodeRow needs of the table's layout, worked out in one pass over its columns.
struct RowLayout {
    size_t fixedLength = 0;  // fixed columns may leave gaps: the area ends at the furthest one
    size_t slots = 0;        // entries of the var table
    bool direct = true;      // variable columns come in descriptor order with rising slots, so
                             // their data can be written to the row in column order
};

RowLayout layoutOf(const TableDefinition& table) {
    RowLayout layout;
    size_t slots = table.variableColumns;
    bool anyVariable = false;
    int lastSlot = -1;
    for (const ColumnDefinition& column : table.columns) {
        if (column.type == DataType::Boolean) continue;
        if (column.isFixed()) {
            layout.fixedLength =
                std::max(layout.fixedLength, size_t(column.fixedOffset) + column.fixedWidth());
            continue;
        }
        anyVariable = true;
        slots = std::max(slots, size_t(column.varIndex) + 1);
        if (int(column.varIndex) <= lastSlot) layout.direct = false;
        lastSlot = column.varIndex;
    }
    if (anyVariable && table.variableColumns == 0)
        throw EngineError(err::InvalidArgument, "table \"" + table.name +
                                                    "\" has variable columns but counts none");
    if (slots > 255)
        throw EngineError(err::InvalidArgument,
                          "table \"" + table.name + "\" has more than 255 variable columns");
    layout.slots = slots;
    return layout;
}

// Appends the var table (eod first, var 0 last), the jump table, nvar and the mask to `row`,
// which holds ncols, the fixed area and the variable data; `offsets` has nvar + 1 entries.
void appendTail(std::vector<uint8_t>& row, const std::vector<size_t>& offsets,
                std::span<const uint8_t> mask) {
    const size_t nvar = offsets.size() - 1;
    const size_t dataEnd = row.size();
    size_t jumps = 0;
    for (;;) {  // a jump byte can itself push the row over a 256-byte boundary
        const size_t length = dataEnd + (nvar + 1) + jumps + 1 + mask.size();
        const size_t needed = (length - 1) / 256;
        if (needed == jumps) break;
        jumps = needed;
    }
    for (size_t k = nvar + 1; k-- > 0;) row.push_back(uint8_t(offsets[k] & 0xFF));
    // Jump entry m marks the first offset at or past 256 * (m + 1); stored backwards.
    for (size_t m = jumps; m-- > 0;) {
        const size_t boundary = 256 * (m + 1);
        auto first = std::find_if(offsets.begin(), offsets.end(), [&](size_t o) { return o >= boundary; });
        row.push_back(first == offsets.end() ? 0xFF : uint8_t(first - offsets.begin()));
    }
    row.push_back(uint8_t(nvar));
    row.insert(row.end(), mask.begin(), mask.end());
}

// Working buffers of one encodeRow call, kept per thread so that their storage is reused.
struct EncoderScratch {
    std::vector<uint8_t> varBytes;
    std::vector<std::pair<size_t, size_t>> varSpans;
    std::vector<uint8_t> fixedBytes;
    std::vector<size_t> offsets;
};

}  // namespace

bool encodeFixedValue(const ColumnDefinition& column, const Value& value, uint8_t* at) {
    switch (column.type) {
        case DataType::Byte:
        case DataType::Integer:
        case DataType::Long:
        case DataType::Currency:
        case DataType::Single:
        case DataType::Double:
        case DataType::Date:
        case DataType::Guid: break;
        default: return false;
    }
    checkKind(column, value);
    switch (column.type) {
        case DataType::Byte: *at = value.asByte(); break;
        case DataType::Integer: putLittleEndian(value.asInteger(), at); break;
        case DataType::Long: putLittleEndian(value.asLong(), at); break;
        case DataType::Currency: putLittleEndian(value.asCurrency().scaled, at); break;
        case DataType::Single: putLittleEndian(value.asSingle(), at); break;
        case DataType::Double: putLittleEndian(value.asDouble(), at); break;
        case DataType::Date: putLittleEndian(value.asDate().days, at); break;
        default: {
            const Guid guid = value.asGuid();
            std::copy(guid.bytes.begin(), guid.bytes.end(), at);
        }
    }
    return true;
}

std::vector<uint8_t> encodeRow(const TableDefinition& table, const std::vector<Value>& values,
                               const CodePage& codePage) {
    if (values.size() != table.columns.size())
        throw EngineError(err::InvalidArgument,
                          "a row of table \"" + table.name + "\" needs " +
                              std::to_string(table.columns.size()) + " values, not " +
                              std::to_string(values.size()));
    if (table.maxColumns > 255)
        throw EngineError(err::InvalidArgument,
                          "table \"" + table.name + "\" has more than 255 column numbers");

    const RowLayout layout = layoutOf(table);
    const size_t fixedLength = layout.fixedLength;
    const size_t slots = layout.slots;
    std::vector<uint8_t> row;
    row.reserve(1 + fixedLength + 320);
    row.resize(1 + fixedLength, 0);
    row[0] = uint8_t(table.maxColumns);
    std::array<uint8_t, 32> maskBytes{};  // maxColumns is at most 255
    const std::span<uint8_t> mask(maskBytes.data(), (table.maxColumns + 7) / 8);
    thread_local EncoderScratch scratch;
    std::vector<size_t>& offsets = scratch.offsets;
    // Variable data goes straight to the row when it comes in slot order; otherwise to one buffer,
    // each slot remembering where its bytes lie in it.
    const bool direct = layout.direct;
    size_t nextSlot = 0;  // direct: the slots before it have their offsets
    if (direct) offsets.clear();
    std::vector<uint8_t>& varBytes = scratch.varBytes;
    std::vector<std::pair<size_t, size_t>>& varSpans = scratch.varSpans;
    if (!direct) {
        varBytes.clear();
        varSpans.assign(slots, {0, 0});
    }
    std::vector<uint8_t>& fixedBytes = scratch.fixedBytes;

    for (size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnDefinition& column = table.columns[i];
        const Value& value = values[i];
        if (column.number >= table.maxColumns)
            throw EngineError(err::InvalidArgument, "field \"" + column.name +
                                                        "\" has a number past the table's columns");
        const uint8_t bit = uint8_t(1u << (column.number % 8));
        if (value.isNull()) continue;
        if (column.type == DataType::Boolean) {
            checkKind(column, value);
            if (value.asBoolean()) mask[column.number / 8] |= bit;
            continue;
        }
        mask[column.number / 8] |= bit;  // also for an empty text: present, zero length
        if (column.isFixed()) {
            if (encodeFixedValue(column, value, row.data() + 1 + column.fixedOffset)) continue;
            fixedBytes.clear();
            appendFieldBytes(column, value, codePage, fixedBytes);
            const size_t width = column.fixedWidth();
            std::copy_n(fixedBytes.begin(), std::min(width, fixedBytes.size()), row.begin() + 1 + column.fixedOffset);
        } else if (direct) {
            for (; nextSlot <= column.varIndex; ++nextSlot) offsets.push_back(row.size());
            appendFieldBytes(column, value, codePage, row);
        } else {
            const size_t start = varBytes.size();
            appendFieldBytes(column, value, codePage, varBytes);
            varSpans[column.varIndex] = {start, varBytes.size() - start};
        }
    }

    // Every row carries the variable-column table, even with no variable columns (then just the
    // end-of-data offset and a count of 0): readers look for it as soon as the table has a
    // variable column, and a column added later must not make the rows written before unreadable.
    if (direct) {
        for (; nextSlot < slots; ++nextSlot) offsets.push_back(row.size());
    } else {
        offsets.clear();
        for (const auto& [start, length] : varSpans) {
            offsets.push_back(row.size());
            row.insert(row.end(), varBytes.begin() + static_cast<long>(start),
                       varBytes.begin() + static_cast<long>(start + length));
        }
    }
    offsets.push_back(row.size());
    appendTail(row, offsets, mask);
    if (row.size() > kMaxRowLength)
        throw EngineError(kRecordTooLarge, "the record is too large for table \"" + table.name + "\": " +
                                               std::to_string(row.size()) + " bytes, and a page holds at most " +
                                               std::to_string(kMaxRowLength));
    return row;
}

}  // namespace tabrook

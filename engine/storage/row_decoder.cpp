// RowDecoder: row layout parsing and value decoding for every Jet 3 column type.
#include "engine/storage/row_decoder.h"

#include <string>

#include "engine/storage/bytes.h"
#include "engine/storage/damage.h"
#include "engine/storage/long_value.h"

namespace tabrook {
namespace {

// Whether a row written with `columnCount` columns carries the variable-column table: a table
// without variable columns has none, and a row written before the first variable column was
// added has none either.
bool hasVariableTable(const TableDefinition& table, unsigned columnCount) {
    // Booleans are skipped because their value is the mask bit and they take no variable slot. For
    // example, if the only variable column has number 3, a row with a column count of 3 has no
    // table, and one with 4 does.
    bool anyVariable = false;
    for (const ColumnDefinition& column : table.columns) {
        if (column.isFixed() || column.type == DataType::Boolean) continue;
        anyVariable = true;
        if (column.number < columnCount) return true;
    }
    return !anyVariable && table.variableColumns > 0;  // variable columns that were deleted
}

}  // namespace

// The table, code page and pager are held by reference and must outlive the decoder.
RowDecoder::RowDecoder(const TableDefinition& table, const CodePage& codePage, Pager& pager)
    : table_(table), codePage_(codePage), pager_(pager) {}

// Works from the end of the row towards the front: null mask, variable count, jump bytes, then
// offsets. The state is replaced on each call, so one decoder can serve a whole scan.
void RowDecoder::load(std::span<const uint8_t> row, uint32_t page) {
    row_ = row;
    page_ = page;
    varOffsets_.clear();
    if (row.empty()) raiseDamage(site(), "a row is empty");
    columnCount_ = row[0];
    const size_t maskLength = (columnCount_ + 7) / 8;
    if (row.size() < 1 + maskLength) raiseDamage(site(), "a row is shorter than its null mask");
    nullMask_ = row.data() + row.size() - maskLength;
    // Provisional end, kept when the row has no variable table; otherwise the last offset replaces
    // it below.
    dataEnd_ = row.size() - maskLength;
    if (!hasVariableTable(table_, columnCount_)) return;

    const size_t length = row.size();
    const size_t nvarAt = length - maskLength - 1;
    // Position 0 is the column count, so the variable count cannot lie there.
    if (nvarAt < 1) raiseDamage(site(), "a row has no room for its variable-column table");
    const unsigned nvar = row[nvarAt];
    // Offsets are stored as single bytes, so a row has one jump byte for each full 256 bytes
    // before its last byte: none at length 256, one at 257.
    const size_t jumps = (length - 1) / 256;
    if (nvarAt < 1 + jumps + nvar + 1) raiseDamage(site(), "a row's variable-column table does not fit");
    const size_t varTableStart = nvarAt - jumps - (nvar + 1);
    varOffsets_.resize(nvar + 1);
    for (unsigned k = 0; k <= nvar; ++k) {
        // Offsets are stored backwards, with offset 0 next to the jump bytes.
        uint32_t offset = row[nvarAt - 1 - jumps - k];
        for (size_t m = 0; m < jumps; ++m) {
            // A jump byte names the first offset that lies past its 256-byte boundary; 0xFF means
            // none does. With one jump byte of 1 and offset bytes 10 and 44, offset 0 stays 10 and
            // offset 1 becomes 44 + 256 = 300.
            const uint8_t jump = row[nvarAt - 1 - m];
            if (jump != 0xFF && jump <= k) offset += 256;
        }
        // Rising offsets that end before the table are what let varBytes subtract neighbours and
        // slice the row without checks of its own.
        if (offset > varTableStart || (k > 0 && offset < varOffsets_[k - 1]))
            raiseDamage(site(), "a row's variable-column offsets are out of order");
        varOffsets_[k] = offset;
    }
    dataEnd_ = varOffsets_[nvar];
}

bool RowDecoder::present(const ColumnDefinition& column) const {
    // A row written before the column was added has no mask bit for it, so the column counts as
    // absent and the mask is not read past its end.
    if (column.number >= columnCount_) return false;
    return nullMask_[column.number / 8] & (1u << (column.number % 8));
}

std::span<const uint8_t> RowDecoder::varBytes(const ColumnDefinition& column) const {
    // The last entry is the end of the data, not a slot, so a column needs both its own entry and
    // the next one.
    if (size_t(column.varIndex) + 1 >= varOffsets_.size()) return {};
    const uint32_t start = varOffsets_[column.varIndex];
    const uint32_t end = varOffsets_[column.varIndex + 1];
    return row_.subspan(start, end - start);
}

uint64_t RowDecoder::dataLength(size_t index) const {
    const ColumnDefinition& column = table_.columns.at(index);
    if (column.type == DataType::Boolean || !present(column)) return 0;
    if (column.isFixed()) return column.fixedWidth();
    auto bytes = varBytes(column);
    // A long value's size comes from its stored field, not from the number of bytes held in the
    // row.
    if (column.isLongValue()) return bytes.empty() ? 0 : longValueLength(bytes, site());
    return bytes.size();
}

std::span<const uint8_t> RowDecoder::storedBytes(size_t index) const {
    const ColumnDefinition& column = table_.columns.at(index);
    if (column.type == DataType::Boolean || !present(column)) return {};
    if (!column.isFixed()) return varBytes(column);
    // Fixed offsets count from just after the column count byte, so offset 0 is byte 1 of the row.
    const size_t start = 1 + size_t(column.fixedOffset);
    const size_t width = column.fixedWidth();
    if (start + width > dataEnd_)
        raiseDamage(site(), "column \"" + column.name + "\" lies outside its row");
    return row_.subspan(start, width);
}

Value RowDecoder::value(size_t index) const {
    const ColumnDefinition& column = table_.columns.at(index);
    // For a Boolean the mask bit is the value itself, so it is never Null: a clear bit, or a row
    // older than the column, reads as false.
    if (column.type == DataType::Boolean) return Value::boolean(present(column));
    if (!present(column)) return Value();

    std::span<const uint8_t> bytes;
    if (column.isFixed()) {
        const size_t start = 1 + size_t(column.fixedOffset);
        const size_t width = column.fixedWidth();
        if (start + width > dataEnd_)
            raiseDamage(site(), "column \"" + column.name + "\" lies outside its row");
        bytes = row_.subspan(start, width);
    } else {
        bytes = varBytes(column);
        // Tells a missing slot from an empty one: without a slot the value is Null even if the
        // mask bit is set, while a slot of zero length gives an empty text or binary.
        if (size_t(column.varIndex) + 1 >= varOffsets_.size()) return Value();
    }

    // Guards the fixed-size reads below, which take raw pointers and do not know where the bytes
    // end.
    auto need = [&](size_t n) {
        if (bytes.size() < n)
            raiseDamage(site(), "column \"" + column.name + "\" holds too few bytes");
    };
    switch (column.type) {
        case DataType::Byte: need(1); return Value::byte(bytes[0]);
        case DataType::Integer: need(2); return Value::integer(readI16(bytes.data()));
        case DataType::Long: need(4); return Value::longInt(readI32(bytes.data()));
        case DataType::Currency: need(8); return Value::currency(Currency{readI64(bytes.data())});
        case DataType::Single: need(4); return Value::single(readF32(bytes.data()));
        case DataType::Double: need(8); return Value::dbl(readF64(bytes.data()));
        case DataType::Date: need(8); return Value::date(DateTime{readF64(bytes.data())});
        case DataType::Guid: {
            need(16);
            Guid guid;
            std::copy(bytes.begin(), bytes.begin() + 16, guid.bytes.begin());
            return Value::guid(guid);
        }
        case DataType::Binary: return Value::binary({bytes.begin(), bytes.end()});
        case DataType::Text:
            return Value::text(codePage_.decode(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
        case DataType::LongBinary:
        case DataType::Memo: {
            // A present but empty field has no long-value header to follow, so it becomes an empty
            // value without calling readLongValue.
            if (bytes.empty())
                return column.type == DataType::Memo ? Value::text("") : Value::binary({});
            std::vector<uint8_t> data = readLongValue(pager_, bytes, site());
            if (column.type == DataType::LongBinary) return Value::binary(std::move(data));
            return Value::text(codePage_.decode(
                std::string_view(reinterpret_cast<const char*>(data.data()), data.size())));
        }
        case DataType::Boolean: break;
    }
    return Value();
}

}  // namespace tabrook

// RawFilter: recognising `field op number` (either way round) and reading the field's bytes.
#include "engine/sql/raw_filter.h"

#include <cmath>

#include "engine/sql/expr/operator_parts.h"
#include "engine/storage/bytes.h"

namespace tabrook::sql {
namespace {

// These are the types passes() can read. Its switch treats whatever it does not name as Currency,
// so a type added here needs its own case there, or its bytes would be read as an eight-byte
// scaled integer.
bool fixedNumber(DataType t) {
    switch (t) {
        case DataType::Byte:
        case DataType::Integer:
        case DataType::Long:
        case DataType::Single:
        case DataType::Double:
        case DataType::Currency:
            return true;
        default:
            return false;
    }
}

// Each kind listed fits a double exactly. Other constants give nothing, and the filter is then
// evaluated on decoded values.
std::optional<double> constantOf(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Byte:
            return v.asByte();
        case Value::Kind::Integer:
            return v.asInteger();
        case Value::Kind::Long:
            return v.asLong();
        case Value::Kind::Single:
            return v.asSingle();
        case Value::Kind::Double:
            return v.asDouble();
        default:
            return std::nullopt;
    }
}

// Swaps the sides without negating the test: 5 < x becomes x > 5, not x >= 5. An operator without
// a direction stays as it is.
BinaryOp mirrored(BinaryOp op) {
    switch (op) {
        case BinaryOp::Less:
            return BinaryOp::Greater;
        case BinaryOp::LessEqual:
            return BinaryOp::GreaterEqual;
        case BinaryOp::Greater:
            return BinaryOp::Less;
        case BinaryOp::GreaterEqual:
            return BinaryOp::LessEqual;
        default:
            return op;
    }
}

}  // namespace

std::optional<RawFilter> RawFilter::of(const Expr& filter, const Source& s) {
    if (filter.kind != ExprKind::Binary) return std::nullopt;
    const auto op = static_cast<BinaryOp>(filter.op);
    // Relies on the comparison operators standing together in BinaryOp, from Equal to
    // GreaterEqual.
    if (op < BinaryOp::Equal || op > BinaryOp::GreaterEqual) return std::nullopt;
    for (int side = 0; side < 2; ++side) {
        const Expr& field = *filter.args[side];
        const Expr& constant = *filter.args[1 - side];
        // The source owns the slots from its offset up to offset plus column count: with offset 4
        // and three columns, slots 4 to 6.
        if (field.kind != ExprKind::Column || field.depth != 0 || field.slot < s.offset ||
            field.slot >= s.offset + int(s.columns.size()) || constant.kind != ExprKind::Literal)
            continue;
        const ResultColumn& column = s.columns[field.slot - s.offset];
        const auto number = constantOf(constant.value);
        if (!fixedNumber(column.type) || column.baseColumn < 0 || !number) continue;
        RawFilter f;
        f.column_ = column.baseColumn;
        f.type_ = column.type;
        f.op_ = side == 0 ? op : mirrored(op);
        f.constant_ = *number;
        return f;
    }
    return std::nullopt;
}

bool RawFilter::passes(const RowDecoder& row) const {
    const auto bytes = row.storedBytes(size_t(column_));
    double x = 0;
    switch (type_) {
        case DataType::Byte:
            // The width is checked before each read because the readers get only a pointer. A
            // field with too few bytes, or none, fails whatever the operator.
            if (bytes.size() < 1) return false;
            x = bytes[0];
            break;
        case DataType::Integer:
            if (bytes.size() < 2) return false;
            x = readI16(bytes.data());
            break;
        case DataType::Long:
            if (bytes.size() < 4) return false;
            x = readI32(bytes.data());
            break;
        case DataType::Single:
            if (bytes.size() < 4) return false;
            x = readF32(bytes.data());
            break;
        case DataType::Double:
            if (bytes.size() < 8) return false;
            x = readF64(bytes.data());
            break;
        default:  // Currency
            if (bytes.size() < 8) return false;
            // The stored integer counts ten-thousandths: 125000 reads as 12.5.
            x = double(readI64(bytes.data())) / 10000.0;
            break;
    }
    const double y = constant_;
    int order;
    // Both < tests are false for a NaN, which would make it equal to everything. The flags order
    // it instead: NaN against 5 gives 0 - 1 = -1, two NaNs give 0, and 5 against NaN gives 1.
    if (std::isnan(x) || std::isnan(y))
        order = int(!std::isnan(x)) - int(!std::isnan(y));
    else
        order = x < y ? -1 : (y < x ? 1 : 0);
    return comparisonHolds(op_, order);
}

}  // namespace tabrook::sql

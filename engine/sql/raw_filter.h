// RawFilter: a scan's test of one fixed-width number field against a number constant, made on the
// field's stored bytes before any value is decoded. It orders as the comparison operators order
// numbers (by value, NaN before every other number); a Null field passes no comparison.
#pragma once

#include <optional>

#include "engine/sql/expr/operators.h"
#include "engine/sql/plan.h"
#include "engine/storage/row_decoder.h"

namespace tabrook::sql {

class RawFilter {
  public:
    // The filter when it is such a comparison with a field of source `s`, else nothing.
    static std::optional<RawFilter> of(const Expr& filter, const Source& s);
    bool passes(const RowDecoder& row) const;

  private:
    int column_ = -1;  // descriptor index
    DataType type_ = DataType::Long;
    BinaryOp op_ = BinaryOp::Equal;  // field op constant
    double constant_ = 0;
};

}  // namespace tabrook::sql

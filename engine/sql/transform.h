// TRANSFORM ... PIVOT crosstab queries (see transform.cpp).
#pragma once

#include <functional>

#include "engine/sql/binder.h"
#include "engine/sql/executor.h"

namespace tabrook::sql {

// With `sink`, the rows are handed to it as they are made instead of to the result.
ResultSet runTransform(Binder& binder, const SelectStmt& crosstab, QueryContext& ctx,
                       const std::function<void(Row&)>& sink = nullptr);

}  // namespace tabrook::sql

// TRANSFORM ... PIVOT crosstab queries (see transform.cpp).
#pragma once

#include "engine/sql/binder.h"
#include "engine/sql/executor.h"

namespace tabrook::sql {

ResultSet runTransform(Binder& binder, const SelectStmt& crosstab, QueryContext& ctx);

}  // namespace tabrook::sql

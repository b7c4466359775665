// The planner: places each WHERE conjunct on the first FROM item after which it can be tested,
// and picks for each table an index that serves an equality (several key columns), a range, a
// Like 'abc*' prefix, a join's key or the ORDER BY, else a scan. describePlan prints the choice.
#pragma once

#include <string>

#include "engine/sql/plan.h"
#include "engine/storage/jet_file.h"

namespace tabrook::sql {

void planAccess(QueryPlan& plan, JetFile& jet);

// One line a table: "scan T", "index PrimaryKey on T (ID = ...)", ...; sub-queries indented.
std::string describePlan(const QueryPlan& plan, int indent = 0);

// Whether the rows come out of the FROM items in the ORDER BY's order already (an index walk).
bool orderServedByIndex(const QueryPlan& plan);

}  // namespace tabrook::sql

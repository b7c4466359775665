// The executor: runs a bound QueryPlan over the open file. Rows stream from the FROM items
// through the filters; grouping, DISTINCT and ORDER BY gather theirs within the sort memory and
// spill the rest to temporary files.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/sql/expr/functions.h"
#include "engine/sql/plan.h"
#include "engine/sql/result_set.h"
#include "engine/sql/row_store.h"
#include "engine/sql/sort_memory.h"
#include "engine/storage/jet_file.h"

namespace tabrook::sql {

class CandidateLookup;

// The local date and time a statement's Date(), Time() and Now() give, read once a statement.
DateTime statementTime();

struct QueryContext {
    JetFile& jet;
    EvalContext eval{};
    std::map<const Expr*, std::shared_ptr<ResultSet>> cache{};  // uncorrelated sub-queries, run once
    // The candidates of uncorrelated IN / = ANY / <> ALL sub-queries, gathered once.
    std::map<const Expr*, std::shared_ptr<const CandidateLookup>> lookups{};
    size_t sortMemory = sortMemoryBytes();  // bytes of rows a sort holds before it spills to a file
    // GROUP BYs, DISTINCTs, UNIONs, sorts, joins in batches and IN look-ups that outgrew sortMemory
    size_t spills = 0;
};

// The row being evaluated: every source's slots, the aggregates of its group, the enclosing
// query's row for correlated sub-queries, and each table source's current row id.
struct Env {
    Row row;
    const Env* outer = nullptr;
    const std::vector<Value>* aggregates = nullptr;
    std::vector<RowId> rowIds;
};

Value evaluate(const Expr& e, const Env& env, QueryContext& ctx);
// A column's or literal's value where it lies, without a copy; other expressions are evaluated
// into `scratch`.
const Value& evaluateInPlace(const Expr& e, const Env& env, QueryContext& ctx, Value& scratch);
// Whether a WHERE / ON / HAVING condition holds (is true), as isTrue(evaluate(e)) says.
bool evaluateCondition(const Expr& e, const Env& env, QueryContext& ctx);

struct RunOptions {
    const Env* outer = nullptr;
    size_t maxRows = SIZE_MAX;  // stop after this many result rows (EXISTS: 1)
    std::vector<RowId>* rowIds =
        nullptr;  // receives the row id of source rowIdSource for each result row
    int rowIdSource = 0;
    // The rows' values are not wanted, only their ids (and their order).
    bool idsOnly = false;
    // This SELECT's own rows, not those of the SELECTs UNION adds to it.
    bool withoutUnion = false;
    // Receives the result rows, as they come out of the last step, instead of the ResultSet
    // (whose rows are then empty).
    RowStore* store = nullptr;
    // Or, when set, is handed each result row instead.
    std::function<void(Row&)> sink;
};

ResultSet runQuery(const QueryPlan& plan, QueryContext& ctx, const RunOptions& options = {});

// Streams the rows of the FROM items that pass the filters; `sink` returns false to stop.
void forEachRow(const QueryPlan& plan, QueryContext& ctx, Env& env,
                const std::function<bool(Env&)>& sink);

}  // namespace tabrook::sql

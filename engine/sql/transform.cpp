// TRANSFORM ... PIVOT crosstabs: the query grouped by its row headings and the pivot value, then
// one row per heading and one column per pivot value (the IN list's, in its order, or every value
// found, in sort order), each cell the TRANSFORM value of its group or Null. The cells wait in a
// row store; the rows are made as the headings come, both in key order.
#include <set>

#include "engine/sql/executor.h"
#include "engine/sql/expr/operators.h"
#include "engine/sql/transform.h"
#include "engine/value/text_form.h"

namespace tabrook::sql {
namespace {

struct ValueLess {
    bool operator()(const Value& a, const Value& b) const { return compareForSort(a, b) < 0; }
};

// Compares the first `n` values of `a` and `b`.
int compareKeyValues(const Row& a, const Row& b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (const int c = compareForSort(a[i], b[i]); c != 0) return c;
    return 0;
}

}  // namespace

ResultSet runTransform(Binder& binder, const SelectStmt& crosstab, QueryContext& ctx,
                       const std::function<void(Row&)>& sink) {
    const size_t keys = crosstab.groupBy.size();
    const size_t headings = crosstab.items.size();
    // The cells: grouped by the GROUP BY expressions and the pivot.
    SelectStmt cells = crosstab;
    cells.transform.reset();
    cells.pivot.reset();
    cells.pivotIn.clear();
    cells.orderBy.clear();
    cells.items.clear();
    for (const ExprPtr& g : crosstab.groupBy) cells.items.push_back({g, "", false, ""});
    cells.items.push_back({crosstab.pivot, "", false, ""});
    cells.items.push_back({crosstab.transform, "", false, ""});
    cells.groupBy.push_back(crosstab.pivot);
    auto cellPlan = binder.bindSelect(cells);
    const ResultColumn valueColumn = cellPlan->columns.back();
    // The cells come in key order, then pivot order; past the sort memory in a temporary file.
    RowStore cellRows(ctx.sortMemory);
    RunOptions cellOptions;
    cellOptions.store = &cellRows;
    runQuery(*cellPlan, ctx, cellOptions);

    // The row headings (aggregates over the whole row) after their group's key: key order even
    // through DISTINCT, which orders its rows by their values.
    SelectStmt rowsQuery = cells;
    rowsQuery.items.clear();
    for (const ExprPtr& g : crosstab.groupBy) rowsQuery.items.push_back({g, "", false, ""});
    rowsQuery.items.insert(rowsQuery.items.end(), crosstab.items.begin(), crosstab.items.end());
    rowsQuery.groupBy = crosstab.groupBy;
    auto rowPlan = binder.bindSelect(rowsQuery);

    std::vector<Value> pivots;
    if (!crosstab.pivotIn.empty()) {
        Env none;
        for (const ExprPtr& e : crosstab.pivotIn) {
            binder.bindConstant(*e);
            pivots.push_back(evaluate(*e, none, ctx));
        }
    } else {
        // Every pivot value found, the first of equal ones, in sort order.
        std::set<Value, ValueLess> found;
        for (size_t i = 0; i < cellRows.size(); ++i) found.insert(cellRows.at(i)[keys]);
        pivots.assign(found.begin(), found.end());
    }
    ResultSet out;
    out.columns.assign(rowPlan->columns.begin() + keys, rowPlan->columns.end());
    for (const Value& p : pivots) {
        ResultColumn c = valueColumn;
        c.name = p.isNull() ? "<>" : textOf(p);
        c.baseTable.clear();
        c.baseColumn = -1;
        out.columns.push_back(std::move(c));
    }
    // The headings come in key order too: each takes the cells of its key as they are reached.
    size_t nextCell = 0;
    RunOptions headingOptions;
    headingOptions.sink = [&](Row& h) {
        Row row(h.begin() + keys, h.end());
        row.resize(headings + pivots.size());
        for (; nextCell < cellRows.size(); ++nextCell) {
            const Row& cell = cellRows.at(nextCell);
            const int c = compareKeyValues(cell, h, keys);
            if (c > 0) break;
            if (c < 0) continue;  // a key without a heading row (HAVING left it out)
            for (size_t i = 0; i < pivots.size(); ++i)
                if (compareForSort(pivots[i], cell[keys]) == 0) row[headings + i] = cell[keys + 1];
        }
        if (sink)
            sink(row);
        else
            out.rows.push_back(std::move(row));
    };
    runQuery(*rowPlan, ctx, headingOptions);
    return out;
}

}  // namespace tabrook::sql

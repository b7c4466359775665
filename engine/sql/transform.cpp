// TRANSFORM ... PIVOT crosstabs: the query grouped by its row headings and the pivot value, then
// one row per heading and one column per pivot value (the IN list's, in its order, or every value
// found, in sort order), each cell the TRANSFORM value of its group or Null.
#include <algorithm>
#include <map>

#include "engine/sql/executor.h"
#include "engine/sql/expr/operators.h"
#include "engine/sql/transform.h"
#include "engine/value/text_form.h"

namespace tabrook::sql {
namespace {

struct ValuesLess {
    bool operator()(const Row& a, const Row& b) const {
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (const int c = compareForSort(a[i], b[i]); c != 0) return c < 0;
        return a.size() < b.size();
    }
};

}  // namespace

ResultSet runTransform(Binder& binder, const SelectStmt& crosstab, QueryContext& ctx) {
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
    ResultSet cellRows = runQuery(*cellPlan, ctx);

    // The row headings (aggregates over the whole row), with their group's key after them.
    SelectStmt rowsQuery = cells;
    rowsQuery.items = crosstab.items;
    for (const ExprPtr& g : crosstab.groupBy) rowsQuery.items.push_back({g, "", false, ""});
    rowsQuery.groupBy = crosstab.groupBy;
    auto rowPlan = binder.bindSelect(rowsQuery);
    ResultSet headingRows = runQuery(*rowPlan, ctx);

    std::vector<Value> pivots;
    if (!crosstab.pivotIn.empty()) {
        Env none;
        for (const ExprPtr& e : crosstab.pivotIn) {
            binder.bindConstant(*e);
            pivots.push_back(evaluate(*e, none, ctx));
        }
    } else {
        for (const Row& r : cellRows.rows) pivots.push_back(r[keys]);
        std::stable_sort(pivots.begin(), pivots.end(),
                         [](const Value& a, const Value& b) { return compareForSort(a, b) < 0; });
        pivots.erase(
            std::unique(pivots.begin(), pivots.end(),
                        [](const Value& a, const Value& b) { return compareForSort(a, b) == 0; }),
            pivots.end());
    }
    ResultSet out;
    out.columns.assign(rowPlan->columns.begin(), rowPlan->columns.begin() + headings);
    for (const Value& p : pivots) {
        ResultColumn c = valueColumn;
        c.name = p.isNull() ? "<>" : textOf(p);
        c.baseTable.clear();
        c.baseColumn = -1;
        out.columns.push_back(std::move(c));
    }
    std::map<Row, std::vector<Value>, ValuesLess> cellsByKey;
    for (const Row& r : cellRows.rows) {
        std::vector<Value>& line = cellsByKey[Row(r.begin(), r.begin() + keys)];
        line.resize(pivots.size());
        for (size_t i = 0; i < pivots.size(); ++i)
            if (compareForSort(pivots[i], r[keys]) == 0) line[i] = r[keys + 1];
    }
    for (const Row& h : headingRows.rows) {
        Row row(h.begin(), h.begin() + headings);
        auto found = cellsByKey.find(Row(h.begin() + headings, h.end()));
        if (found == cellsByKey.end())
            row.resize(headings + pivots.size());
        else
            row.insert(row.end(), found->second.begin(), found->second.end());
        out.rows.push_back(std::move(row));
    }
    return out;
}

}  // namespace tabrook::sql

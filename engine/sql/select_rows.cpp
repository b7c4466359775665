// SelectRows: a plain query (no grouping, DISTINCT, ORDER BY, TOP or UNION) is run straight from
// its FROM rows to the sink, any other through the executor's result steps to the sink; a query
// whose rows must all be read before the sink changes anything goes into a row store first.
#include "engine/sql/select_rows.h"

#include "engine/sql/executor.h"
#include "engine/sql/row_store.h"
#include "engine/sql/transform.h"

namespace tabrook::sql {

namespace {

bool planReads(const QueryPlan& plan, uint32_t tdefPage);

bool exprReads(const ExprPtr& e, uint32_t tdefPage) {
    if (!e) return false;
    if (e->plan && planReads(*e->plan, tdefPage)) return true;
    for (const ExprPtr& a : e->args)
        if (exprReads(a, tdefPage)) return true;
    return false;
}

bool nodeReads(const FromNode& n, uint32_t tdefPage) {
    for (const auto* list : {&n.on, &n.filters, &n.access.equalKeys})
        for (const ExprPtr& e : *list)
            if (exprReads(e, tdefPage)) return true;
    if (exprReads(n.access.low, tdefPage) || exprReads(n.access.high, tdefPage)) return true;
    return (n.left && nodeReads(*n.left, tdefPage)) || (n.right && nodeReads(*n.right, tdefPage));
}

bool planReads(const QueryPlan& plan, uint32_t tdefPage) {
    for (const Source& s : plan.sources) {
        if (!s.tableName.empty() && s.tdefPage == tdefPage) return true;
        if (s.derived && planReads(*s.derived, tdefPage)) return true;
    }
    for (const auto& node : plan.from)
        if (nodeReads(*node, tdefPage)) return true;
    for (const auto* list : {&plan.where, &plan.groupBy, &plan.outputs})
        for (const ExprPtr& e : *list)
            if (exprReads(e, tdefPage)) return true;
    if (exprReads(plan.having, tdefPage)) return true;
    for (const AggregateSlot& a : plan.aggregates)
        if (exprReads(a.argument, tdefPage)) return true;
    for (const OrderKey& k : plan.order)
        if (exprReads(k.expr, tdefPage)) return true;
    return plan.unionNext && planReads(*plan.unionNext, tdefPage);
}

// Whether the rows come out of the FROM items as they are: nothing merges, orders or cuts them.
bool plain(const QueryPlan& plan) {
    return !plan.grouped && !plan.distinct && plan.order.empty() && !plan.top && !plan.unionNext;
}

}  // namespace

SelectRows::SelectRows(JetFile& jet, const SelectStmt& select,
                       const std::vector<Parameter>& declared, const ParameterValues& parameters)
    : jet_(jet), binder_{jet, declared, parameters} {
    if (select.transform) {
        QueryContext ctx{jet};
        ctx.eval.now = statementTime();
        crosstab_ = runTransform(binder_, select, ctx);
        return;
    }
    plan_ = binder_.bindSelect(select);
}

SelectRows::~SelectRows() = default;

const std::vector<ResultColumn>& SelectRows::columns() const {
    return crosstab_ ? crosstab_->columns : plan_->columns;
}

bool SelectRows::reads(uint32_t tdefPage) const {
    return plan_ && planReads(*plan_, tdefPage);  // a crosstab's rows are read already
}

void SelectRows::forEach(const std::function<void(Row&)>& sink, bool readAllFirst) {
    if (crosstab_) {
        for (Row& r : crosstab_->rows) sink(r);
        return;
    }
    QueryContext ctx{jet_};
    ctx.eval.now = statementTime();
    const QueryPlan& plan = *plan_;
    if (plain(plan) && !readAllFirst) {
        // One stored table's row is read afresh into its slots for each row, so a field that one
        // output alone shows is taken from its slot instead of copied.
        std::vector<int> movable(plan.outputs.size(), -1);
        if (plan.sources.size() == 1 && !plan.sources[0].tableName.empty()) {
            std::vector<int> uses(plan.slotCount, 0);
            for (const ExprPtr& o : plan.outputs)
                if (o->kind == ExprKind::Column && o->depth == 0) ++uses.at(o->slot);
            for (size_t i = 0; i < plan.outputs.size(); ++i) {
                const Expr& o = *plan.outputs[i];
                if (o.kind == ExprKind::Column && o.depth == 0 && uses[o.slot] == 1)
                    movable[i] = o.slot;
            }
        }
        Env env;
        Row row(plan.outputs.size());
        forEachRow(plan, ctx, env, [&](Env& e) {
            for (size_t i = 0; i < plan.outputs.size(); ++i)
                row[i] = movable[i] >= 0 ? std::move(e.row[movable[i]])
                                         : evaluate(*plan.outputs[i], e, ctx);
            sink(row);
            return true;
        });
        return;
    }
    RunOptions options;
    if (!readAllFirst) {
        options.sink = sink;
        runQuery(plan, ctx, options);
        return;
    }
    RowStore rows;
    options.store = &rows;
    runQuery(plan, ctx, options);
    for (size_t i = 0; i < rows.size(); ++i) {
        Row row = rows.at(i);
        sink(row);
    }
}

}  // namespace tabrook::sql

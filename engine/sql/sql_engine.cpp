// Running SELECT statements for the object API: binding, the run, and whether the result is an
// editable view of one table's rows.
#include "engine/sql/sql_engine.h"

#include <ctime>
#include <functional>

#include "engine/sql/executor.h"
#include "engine/sql/parser.h"
#include "engine/sql/planner.h"
#include "engine/sql/syntax_errors.h"
#include "engine/sql/transform.h"
#include "engine/value/date_time.h"
#include "engine/value/engine_error.h"

namespace tabrook::sql {

Statement parse(std::string_view sql) {
    return parseStatement(sql);
}

DateTime statementTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
    const DateTime day =
        dateTimeOf({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 0, 0, 0});
    return DateTime{day.days + seconds / 86400.0};
}

namespace {

// Whether every output is a column of the one stored source, and nothing merges rows.
bool editable(const QueryPlan& plan) {
    if (plan.sources.size() != 1 || plan.sources[0].tableName.empty()) return false;
    if (plan.grouped || plan.distinct || plan.unionNext) return false;
    for (const ExprPtr& e : plan.outputs)
        if (e->kind != ExprKind::Column || e->depth != 0) return false;
    return true;
}

void markUsed(const Expr& e, QueryPlan& plan) {
    if (e.kind == ExprKind::Column && e.depth == 0)
        for (Source& s : plan.sources)
            if (e.slot >= s.offset && e.slot < s.offset + int(s.columns.size()))
                s.used[e.slot - s.offset] = true;
    for (const auto& a : e.args)
        if (a) markUsed(*a, plan);
}

// Reads only the columns the filters and the order need: the rows' values are read again through
// their ids when the recordset shows them.
bool hasCorrelatedSubquery(const Expr& e) {
    if (e.plan && e.correlated) return true;
    for (const auto& a : e.args)
        if (a && hasCorrelatedSubquery(*a)) return true;
    return false;
}

void readOnlyWhatSelects(QueryPlan& plan) {
    // A correlated sub-query reads this query's fields from inside its own plan: keep them all.
    for (const ExprPtr& w : plan.where)
        if (hasCorrelatedSubquery(*w)) return;
    for (const auto& item : plan.from)
        for (const ExprPtr& f : item->filters)
            if (hasCorrelatedSubquery(*f)) return;
    for (const OrderKey& k : plan.order)
        if (k.expr && hasCorrelatedSubquery(*k.expr)) return;
    for (Source& s : plan.sources) s.used.assign(s.used.size(), false);
    for (const ExprPtr& w : plan.where) markUsed(*w, plan);
    std::function<void(const FromNode&)> walk = [&](const FromNode& n) {
        for (const ExprPtr& f : n.filters) markUsed(*f, plan);
        for (const ExprPtr& f : n.on) markUsed(*f, plan);
        if (n.left) walk(*n.left);
        if (n.right) walk(*n.right);
    };
    for (const auto& item : plan.from) walk(*item);
    for (const OrderKey& k : plan.order) markUsed(k.expr ? *k.expr : *plan.outputs[k.output], plan);
}

}  // namespace

SelectRun runSelect(JetFile& jet, const Statement& statement, bool wantEditable,
                    const ParameterValues& parameters, size_t maxRows, RowStore* into) {
    const SelectPtr& select = std::get<SelectPtr>(statement.body);
    Binder binder{jet, statement.parameters, parameters};
    QueryContext ctx{jet};
    ctx.eval.now = statementTime();
    SelectRun run;
    if (select->transform) {
        if (into)
            run.result = runTransform(binder, *select, ctx,
                                      [into](Row& r) { into->push_back(std::move(r)); });
        else
            run.result = runTransform(binder, *select, ctx);
        return run;
    }
    auto plan = binder.bindSelect(*select);
    RunOptions options;
    const bool canEdit = editable(*plan) && wantEditable;
    if (canEdit) {
        options.rowIds = &run.rowIds;
        options.idsOnly = true;
        readOnlyWhatSelects(*plan);
        // Only the ids and the order keys are kept: no output values at all.
        for (OrderKey& k : plan->order)
            if (!k.expr) k.expr = plan->outputs[k.output], k.output = -1;
        plan->outputs.clear();
    } else {
        options.maxRows = maxRows;
        options.store = into;
    }
    run.result = runQuery(*plan, ctx, options);
    if (canEdit) {
        run.tdefPage = plan->sources[0].tdefPage;
        run.table = plan->sources[0].tableName;
    }
    return run;
}

std::string explainSelect(JetFile& jet, const Statement& statement,
                          const ParameterValues& parameters) {
    const auto* select = std::get_if<SelectPtr>(&statement.body);
    if (!select) throw EngineError(kInvalidOperation, "only a SELECT has a plan to show");
    Binder binder{jet, statement.parameters, parameters};
    return describePlan(*binder.bindSelect(**select));
}

}  // namespace tabrook::sql

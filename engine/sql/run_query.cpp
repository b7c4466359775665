// A SELECT's result from its FROM rows: projection or grouping with aggregates and HAVING, then
// DISTINCT, UNION, ORDER BY (skipped when an index gave the order) and TOP [PERCENT] with ties,
// through the steps of result_steps.h as the rows come.
#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>

#include "engine/sql/equality_key.h"
#include "engine/sql/executor.h"
#include "engine/sql/expr/aggregates.h"
#include "engine/sql/expr/operators.h"
#include "engine/sql/held_bytes.h"
#include "engine/sql/planner.h"
#include "engine/sql/result_steps.h"
#include "engine/sql/sort_prefix.h"
#include "engine/sql/spill_sort.h"

namespace tabrook::sql {
namespace {

struct RowLess {
    bool operator()(const Row& a, const Row& b) const {
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            const int c = compareForSort(a[i], b[i]);
            if (c != 0) return c < 0;
        }
        return a.size() < b.size();
    }
};

// Group keys hashed so that keys compareForSort finds equal hash alike (equalityKey; Nulls alike).
struct GroupKeyHash {
    size_t operator()(const Row& key) const {
        uint64_t h = key.size();
        for (const Value& v : key)
            h = mixBits(h ^ (v.isNull() ? 0x9E3779B97F4A7C15ull : equalityKey(v)));
        return size_t(h);
    }
};

struct GroupKeyEqual {
    bool operator()(const Row& a, const Row& b) const {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (compareForSort(a[i], b[i]) != 0) return false;
        return true;
    }
};

struct Group {
    Row representative;
    std::vector<std::unique_ptr<Aggregator>> aggregates;
};
using Groups = std::unordered_map<Row, Group, GroupKeyHash, GroupKeyEqual>;

// With `idsOnly`, only the outputs that ORDER BY names are evaluated (the caller wants row ids).
Row project(const QueryPlan& plan, const Env& env, QueryContext& ctx, bool idsOnly = false) {
    Row out;
    out.reserve(plan.outputs.size() + plan.order.size());
    for (size_t i = 0; i < plan.outputs.size(); ++i) {
        bool needed = !idsOnly;
        for (const OrderKey& k : plan.order) needed = needed || k.output == int(i);
        out.push_back(needed ? evaluate(*plan.outputs[i], env, ctx) : Value());
    }
    for (const OrderKey& k : plan.order)
        out.push_back(k.expr ? evaluate(*k.expr, env, ctx) : Value());
    return out;
}

// One row per group, in group key order, into `into`.
void produceGroups(const QueryPlan& plan, QueryContext& ctx, const RunOptions& options,
                   ResultStep& into) {
    Env env;
    env.outer = options.outer;
    Groups groups;          // put in key order once every row is in
    Group* only = nullptr;  // without GROUP BY: the one group, found without a lookup
    Row key;                // reused: a row's group key is built here before the lookup
    static const Value kCounted = Value::boolean(true);
    // Past the memory budget, the rows of groups not held yet go to a sort that spills to
    // temporary files, each as its group key, its aggregates' arguments and the row itself; the
    // held groups and the sorted rows are merged in key order at the end.
    const size_t keys = plan.groupBy.size(), aggregates = plan.aggregates.size();
    std::unique_ptr<SpillingSorter> spilled;
    size_t heldBytes = 0;
    auto keyLess = [keys](const Row& a, const Row& b) {
        for (size_t i = 0; i < keys; ++i) {
            const int c = compareForSort(a[i], b[i]);
            if (c != 0) return c < 0;
        }
        return false;
    };
    auto newGroup = [&](Group& group, Row representative) {
        group.representative = std::move(representative);
        for (const AggregateSlot& a : plan.aggregates)
            group.aggregates.push_back(makeAggregator(a.kind));
    };
    forEachRow(plan, ctx, env, [&](Env& e) {
        Group* group = only;
        if (!group) {
            key.clear();
            for (const ExprPtr& g : plan.groupBy) key.push_back(evaluate(*g, e, ctx));
            auto it = groups.find(key);
            if (it == groups.end()) {
                if (spilled || (keys > 0 && heldBytes > ctx.sortMemory)) {
                    if (!spilled) {
                        spilled = std::make_unique<SpillingSorter>(keyLess, ctx.sortMemory);
                        spilled->setPrefix(leadingValuesPrefix(keys));
                        ++ctx.spills;
                    }
                    Row r(key);
                    r.reserve(keys + aggregates + e.row.size());
                    for (const AggregateSlot& a : plan.aggregates)
                        r.push_back(a.argument ? evaluate(*a.argument, e, ctx) : Value());
                    r.insert(r.end(), e.row.begin(), e.row.end());
                    spilled->add(std::move(r), RowId{});
                    return true;
                }
                it = groups.try_emplace(key).first;
                newGroup(it->second, e.row);
                heldBytes += rowBytes(key) + rowBytes(e.row) + 64 * aggregates + 96;
                if (plan.groupBy.empty()) only = &it->second;
            }
            group = &it->second;
        }
        Value scratch;
        for (size_t i = 0; i < aggregates; ++i) {
            const ExprPtr& argument = plan.aggregates[i].argument;
            group->aggregates[i]->add(argument ? evaluateInPlace(*argument, e, ctx, scratch)
                                               : kCounted);
        }
        return true;
    });
    if (groups.empty() && plan.groupBy.empty()) {  // aggregates over no rows: one row
        Group& group = groups[Row{}];
        newGroup(group, Row(plan.slotCount, Value()));
    }
    bool open = true;  // whether the next step wants more rows
    auto finish = [&](Group& group) {
        if (!open) return;
        std::vector<Value> results;
        for (const auto& a : group.aggregates) results.push_back(a->result());
        Env g;
        g.outer = options.outer;
        g.row = std::move(group.representative);
        g.aggregates = &results;
        if (plan.having && !evaluateCondition(*plan.having, g, ctx)) return;
        Row row = project(plan, g, ctx);
        open = into.add(row, RowId{});
    };
    // Each held group is let go once finished, so that the steps after take its memory over.
    std::vector<Groups::iterator> ordered;
    ordered.reserve(groups.size());
    for (auto it = groups.begin(); it != groups.end(); ++it) ordered.push_back(it);
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return RowLess()(a->first, b->first); });
    size_t held = 0;
    auto finishHeld = [&] {
        finish(ordered[held]->second);
        groups.erase(ordered[held++]);
    };
    if (spilled) {
        std::optional<Group> current;  // the group the sorted rows are in
        Row currentKey;
        spilled->drain([&](Row& r, RowId) {
            if (!current || keyLess(currentKey, r)) {
                if (current) finish(*current);
                while (held < ordered.size() && keyLess(ordered[held]->first, r)) finishHeld();
                currentKey.assign(r.begin(), r.begin() + keys);
                current.emplace();
                newGroup(*current, Row(r.begin() + keys + aggregates, r.end()));
            }
            for (size_t i = 0; i < aggregates; ++i)
                current->aggregates[i]->add(plan.aggregates[i].argument ? r[keys + i] : kCounted);
            return open;
        });
        if (current) finish(*current);
    }
    while (held < ordered.size()) finishHeld();
}

// The rows of `plan`'s own SELECT (not those UNION adds), as its outputs and order keys, into
// `into` until it wants no more.
void produce(const QueryPlan& plan, QueryContext& ctx, const RunOptions& options,
             ResultStep& into) {
    if (plan.grouped) return produceGroups(plan, ctx, options, into);
    Env env;
    env.outer = options.outer;
    const bool wantIds = options.rowIds != nullptr;
    forEachRow(plan, ctx, env, [&](Env& e) {
        Row r = project(plan, e, ctx, options.idsOnly);
        return into.add(r, wantIds && !e.rowIds.empty() ? e.rowIds[options.rowIdSource] : RowId{});
    });
}

// Whether ORDER BY names the first outputs in their order, each ascending: the order in which
// DISTINCT hands on its rows.
bool orderFollowsOutputs(const QueryPlan& plan) {
    for (size_t i = 0; i < plan.order.size(); ++i)
        if (plan.order[i].expr || plan.order[i].output != int(i) || plan.order[i].descending)
            return false;
    return true;
}

// Whether ORDER BY names the first GROUP BY columns in their order, each ascending: the order in
// which the groups come.
bool orderFollowsGroups(const QueryPlan& plan) {
    if (plan.order.size() > plan.groupBy.size()) return false;
    for (size_t i = 0; i < plan.order.size(); ++i) {
        const OrderKey& k = plan.order[i];
        const Expr& key = k.expr ? *k.expr : *plan.outputs[size_t(k.output)];
        const Expr& group = *plan.groupBy[i];
        if (k.descending || key.kind != ExprKind::Column || group.kind != ExprKind::Column ||
            key.depth != 0 || group.depth != 0 || key.slot != group.slot)
            return false;
    }
    return true;
}

// `plan`'s rows, and those of the SELECTs its UNION adds, through its steps into `last`: its own
// DISTINCT, then the UNION's (one UNION without ALL in the chain removes duplicates from all),
// ORDER BY (or TOP PERCENT's count) and TOP.
void runInto(const QueryPlan& plan, QueryContext& ctx, const RunOptions& options,
             ResultStep& last) {
    const size_t outputs = plan.outputs.size();
    const bool withUnion = plan.unionNext && !options.withoutUnion;
    bool unionDistinct = false;
    if (withUnion)
        for (const QueryPlan* member = &plan; member->unionNext; member = member->unionNext.get())
            if (!member->unionAll) unionDistinct = true;
    // DISTINCT hands on its rows ordered by their outputs, grouping by the group keys: an ORDER
    // BY that asks for that order needs no sort of its own.
    const bool distinctLast = unionDistinct || (plan.distinct && !withUnion);
    const bool groupsLast = plan.grouped && !plan.distinct && !withUnion;
    const bool sorted = !plan.order.empty() && !orderServedByIndex(plan) &&
                        !(distinctLast && orderFollowsOutputs(plan)) &&
                        !(groupsLast && orderFollowsGroups(plan));
    const bool percent = plan.top && plan.topPercent;
    // Made from the last step back, each the next of the one made after it.
    CutStep cut(plan, options.maxRows, last);
    ResultStep* head = &cut;
    std::optional<GatherStep> gather;
    if (sorted || percent) head = &gather.emplace(plan, ctx, options.maxRows, sorted, cut);
    std::optional<DistinctStep> allDistinct;
    std::optional<UnionStep> union_;
    if (withUnion) {
        if (unionDistinct) head = &allDistinct.emplace(outputs, ctx, *head);
        head = &union_.emplace(outputs + plan.order.size(), *head);
    }
    std::optional<DistinctStep> distinct;
    if (plan.distinct && !unionDistinct) head = &distinct.emplace(outputs, ctx, *head);

    produce(plan, ctx, options, *head);
    head->finish();
    if (!withUnion) return;
    for (const QueryPlan* member = &plan; member->unionNext && union_->open();
         member = member->unionNext.get()) {
        RunOptions memberOptions;
        memberOptions.outer = options.outer;
        memberOptions.withoutUnion = true;  // each member once, as the loop reaches it
        runInto(*member->unionNext, ctx, memberOptions, *union_);
    }
    union_->finishAll();
}

}  // namespace

ResultSet runQuery(const QueryPlan& plan, QueryContext& ctx, const RunOptions& options) {
    ResultSet result;
    result.columns = plan.columns;
    OutputStep output(plan.outputs.size(), options, result);
    runInto(plan, ctx, options, output);
    return result;
}

}  // namespace tabrook::sql

// A SELECT's result from its FROM rows: projection or grouping with aggregates and HAVING, then
// DISTINCT, ORDER BY (skipped when an index gave the order), TOP [PERCENT] with ties, and UNION.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "engine/sql/executor.h"
#include "engine/sql/expr/aggregates.h"
#include "engine/sql/expr/operators.h"
#include "engine/sql/planner.h"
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

struct Group {
    Row representative;
    std::vector<RowId> rowIds;
    std::vector<std::unique_ptr<Aggregator>> aggregates;
};

// Roughly the bytes a row of values holds.
size_t rowBytes(const Row& row) {
    size_t bytes = sizeof(Row) + row.size() * sizeof(Value);
    for (const Value& v : row)
        if (v.kind() == Value::Kind::Text && v.asText().size() > 15) bytes += v.asText().size();
    return bytes;
}

// Result rows with their order keys appended after the outputs.
struct Collected {
    std::vector<Row> rows;
    std::vector<RowId> ids;
    bool sorted = false;        // in ORDER BY order already
    bool deduplicated = false;  // DISTINCT done already
    // When set, the rows go to `store` as they come, cut to `width` values and no more than
    // `maxRows`; only their count is kept, and the last row when `keepLast` (ties at a limit, DISTINCT).
    RowStore* store = nullptr;
    size_t width = 0;
    size_t maxRows = SIZE_MAX;
    bool keepLast = false;
    size_t count = 0;
    Row last;

    size_t size() const { return store ? count : rows.size(); }
    bool empty() const { return size() == 0; }
    const Row& back() const { return store ? last : rows.back(); }
    void push(Row r) {
        if (!store) {
            rows.push_back(std::move(r));
            return;
        }
        if (count >= maxRows) return;
        ++count;
        if (keepLast) last = r;
        r.resize(width);
        store->push_back(std::move(r));
    }
};

bool sameOutputs(const Row& a, const Row& b, size_t n);

// Removes rows whose outputs repeat an earlier row's, through the spilling sort (so the rows held
// stay within the sort memory): the first of equal rows is kept, and the rows come out ordered by
// their outputs, as distinctRows gives them.
class Deduplicator {
  public:
    Deduplicator(size_t outputs, size_t memory)
        : outputs_(outputs),
          sorter_(
              [outputs](const Row& a, const Row& b) {
                  for (size_t i = 0; i < outputs; ++i) {
                      const int c = compareForSort(a[i], b[i]);
                      if (c != 0) return c < 0;
                  }
                  return false;
              },
              memory) {}
    void add(Row row, RowId id) { sorter_.add(std::move(row), id); }
    // `kept` may name a store the rows go to as they come.
    Collected drain(bool withIds, QueryContext& ctx, Collected kept = {}) {
        if (sorter_.spilledRuns() > 0) ++ctx.spills;
        kept.deduplicated = true;
        sorter_.drain([&](Row& r, RowId id) {
            if (!kept.empty() && sameOutputs(kept.back(), r, outputs_)) return true;
            kept.push(std::move(r));
            if (withIds) kept.ids.push_back(id);
            return true;
        });
        return kept;
    }

  private:
    size_t outputs_;
    SpillingSorter sorter_;
};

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

int compareKeys(const QueryPlan& plan, const Row& a, const Row& b) {
    const size_t n = plan.outputs.size();
    for (size_t i = 0; i < plan.order.size(); ++i) {
        const OrderKey& k = plan.order[i];
        const size_t at = k.expr ? n + i : size_t(k.output);
        int c = compareForSort(a[at], b[at]);
        if (k.descending) c = -c;
        if (c != 0) return c;
    }
    return 0;
}

bool sameOutputs(const Row& a, const Row& b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (compareForSort(a[i], b[i]) != 0) return false;
    return true;
}

size_t topCount(const QueryPlan& plan, size_t rows) {
    if (!plan.top) return rows;
    if (plan.topPercent)
        return std::min(rows, static_cast<size_t>(std::ceil(rows * *plan.top / 100.0)));
    return std::min(rows, static_cast<size_t>(std::max(0.0, *plan.top)));
}

// Whether the rows can go to a store as collect() makes them: nothing after it needs them all.
bool streams(const QueryPlan& plan) {
    if (plan.unionNext || (plan.top && plan.topPercent)) return false;
    const bool ordered = plan.order.empty() || orderServedByIndex(plan);
    if (plan.grouped) return ordered && !plan.top && !plan.distinct;
    if (plan.distinct) return plan.order.empty() && !plan.top;
    return true;
}

Collected collect(const QueryPlan& plan, QueryContext& ctx, const RunOptions& options,
                  RowStore* store) {
    Collected out;
    if (store) {
        out.store = store;
        out.width = plan.outputs.size();
        out.maxRows = options.maxRows;
        out.keepLast = plan.distinct || !plan.order.empty();
    }
    Env env;
    env.outer = options.outer;
    const bool wantIds = options.rowIds != nullptr;
    if (!plan.grouped && !plan.order.empty() && !orderServedByIndex(plan) && !plan.distinct &&
        !plan.unionNext) {
        // Sorted here, through temporary files when the rows outgrow the sort's memory.
        SpillingSorter sorter(
            [&](const Row& a, const Row& b) { return compareKeys(plan, a, b) < 0; },
            ctx.sortMemory);
        if (plan.top && !plan.topPercent) sorter.keepFirst(topCount(plan, SIZE_MAX));
        forEachRow(plan, ctx, env, [&](Env& e) {
            sorter.add(project(plan, e, ctx, options.idsOnly),
                       wantIds && !e.rowIds.empty() ? e.rowIds[options.rowIdSource] : RowId{});
            return true;
        });
        size_t limit = options.maxRows;
        if (plan.top && !plan.topPercent) limit = std::min(limit, topCount(plan, SIZE_MAX));
        if (plan.topPercent) limit = SIZE_MAX;
        sorter.drain([&](Row& r, RowId id) {
            if (out.size() >= limit) {  // TOP keeps the rows tied with the last one
                if (!plan.top || out.size() >= options.maxRows ||
                    compareKeys(plan, out.back(), r) != 0)
                    return false;
            }
            out.push(std::move(r));
            if (wantIds) out.ids.push_back(id);
            return true;
        });
        out.sorted = true;
        return out;
    }
    if (!plan.grouped) {
        // Stop early when nothing after the scan reorders or merges rows.
        const bool ordered = plan.order.empty() || orderServedByIndex(plan);
        size_t limit = SIZE_MAX;
        if (ordered && !plan.distinct && !plan.unionNext) {
            limit = options.maxRows;
            if (plan.top && !plan.topPercent) limit = std::min(limit, topCount(plan, SIZE_MAX));
        }
        if (plan.distinct) {
            Deduplicator distinct(plan.outputs.size(), ctx.sortMemory);
            forEachRow(plan, ctx, env, [&](Env& e) {
                distinct.add(
                    project(plan, e, ctx, options.idsOnly),
                    wantIds && !e.rowIds.empty() ? e.rowIds[options.rowIdSource] : RowId{});
                return true;
            });
            return distinct.drain(wantIds, ctx, std::move(out));
        }
        forEachRow(plan, ctx, env, [&](Env& e) {
            Row r = project(plan, e, ctx, options.idsOnly);
            if (out.size() >= limit) {  // TOP keeps the rows tied with the last one
                if (plan.order.empty() || compareKeys(plan, out.back(), r) != 0) return false;
            }
            out.push(std::move(r));
            if (wantIds)
                out.ids.push_back(e.rowIds.empty() ? RowId{} : e.rowIds[options.rowIdSource]);
            return out.size() < limit || !plan.order.empty();
        });
        return out;
    }
    std::map<Row, Group, RowLess> groups;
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
        if (wantIds && !e.rowIds.empty()) group->rowIds.push_back(e.rowIds[options.rowIdSource]);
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
    auto finish = [&](Group& group) {
        std::vector<Value> results;
        for (const auto& a : group.aggregates) results.push_back(a->result());
        Env g;
        g.outer = options.outer;
        g.row = std::move(group.representative);
        g.aggregates = &results;
        if (plan.having && !evaluateCondition(*plan.having, g, ctx)) return;
        out.push(project(plan, g, ctx));
    };
    auto held = groups.begin();
    if (spilled) {
        std::optional<Group> current;  // the group the sorted rows are in
        Row currentKey;
        spilled->drain([&](Row& r, RowId) {
            if (!current || keyLess(currentKey, r)) {
                if (current) finish(*current);
                while (held != groups.end() && keyLess(held->first, r)) finish((held++)->second);
                currentKey.assign(r.begin(), r.begin() + keys);
                current.emplace();
                newGroup(*current, Row(r.begin() + keys + aggregates, r.end()));
            }
            for (size_t i = 0; i < aggregates; ++i)
                current->aggregates[i]->add(plan.aggregates[i].argument ? r[keys + i] : kCounted);
            return true;
        });
        if (current) finish(*current);
    }
    for (; held != groups.end(); ++held) finish(held->second);
    return out;
}

void distinctRows(Collected& c, size_t outputs) {
    std::vector<size_t> order(c.rows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto less = [&](size_t a, size_t b) {
        for (size_t i = 0; i < outputs; ++i) {
            const int x = compareForSort(c.rows[a][i], c.rows[b][i]);
            if (x != 0) return x < 0;
        }
        return false;
    };
    std::stable_sort(order.begin(), order.end(), less);
    Collected kept;
    for (size_t i : order) {
        if (!kept.rows.empty() && sameOutputs(kept.rows.back(), c.rows[i], outputs)) continue;
        kept.rows.push_back(std::move(c.rows[i]));
        if (!c.ids.empty()) kept.ids.push_back(c.ids[i]);
    }
    c = std::move(kept);
}

void sortRows(const QueryPlan& plan, Collected& c) {
    std::vector<size_t> order(c.rows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return compareKeys(plan, c.rows[a], c.rows[b]) < 0;
    });
    Collected sorted;
    sorted.rows.reserve(c.rows.size());
    for (size_t i : order) {
        sorted.rows.push_back(std::move(c.rows[i]));
        if (!c.ids.empty()) sorted.ids.push_back(c.ids[i]);
    }
    c = std::move(sorted);
}

void applyTop(const QueryPlan& plan, Collected& c) {
    if (!plan.top) return;
    size_t n = topCount(plan, c.rows.size());
    if (!plan.order.empty())
        while (n > 0 && n < c.rows.size() && compareKeys(plan, c.rows[n - 1], c.rows[n]) == 0) ++n;
    c.rows.resize(n);
    if (!c.ids.empty()) c.ids.resize(n);
}

}  // namespace

ResultSet runQuery(const QueryPlan& plan, QueryContext& ctx, const RunOptions& options) {
    const bool streamed = options.store && streams(plan);
    Collected c = collect(plan, ctx, options, streamed ? options.store : nullptr);
    const size_t outputs = plan.outputs.size();
    if (plan.unionNext && !options.withoutUnion) {
        bool dedupe = false;  // one UNION without ALL in the chain removes duplicates from all
        for (const QueryPlan* member = &plan; member->unionNext; member = member->unionNext.get())
            if (!member->unionAll) dedupe = true;
        std::optional<Deduplicator> distinct;
        const bool withIds = !c.ids.empty();
        if (dedupe) {
            distinct.emplace(outputs, ctx.sortMemory);
            for (size_t i = 0; i < c.rows.size(); ++i)
                distinct->add(std::move(c.rows[i]), i < c.ids.size() ? c.ids[i] : RowId{});
            c.rows = {};
        }
        for (const QueryPlan* member = &plan; member->unionNext; member = member->unionNext.get()) {
            RunOptions memberOptions;
            memberOptions.outer = options.outer;
            memberOptions.withoutUnion = true;  // each member once, as the loop reaches it
            ResultSet more = runQuery(*member->unionNext, ctx, memberOptions);
            for (Row& r : more.rows) {
                r.resize(outputs + plan.order.size());
                if (distinct)
                    distinct->add(std::move(r), RowId{});
                else
                    c.rows.push_back(std::move(r));
            }
        }
        if (distinct) c = distinct->drain(withIds, ctx);
    } else if (plan.distinct && !c.deduplicated) {
        distinctRows(c, outputs);
    }
    if (!plan.order.empty() && !orderServedByIndex(plan) && !c.sorted) sortRows(plan, c);
    applyTop(plan, c);
    if (c.rows.size() > options.maxRows) c.rows.resize(options.maxRows);
    ResultSet result;
    result.columns = plan.columns;
    for (Row& r : c.rows) r.resize(outputs);
    if (options.store) {
        for (Row& r : c.rows) options.store->push_back(std::move(r));
    } else {
        result.rows = std::move(c.rows);
    }
    if (options.rowIds) *options.rowIds = std::move(c.ids);
    return result;
}

}  // namespace tabrook::sql

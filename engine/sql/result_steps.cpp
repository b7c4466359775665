// The steps after a SELECT's rows are made (see result_steps.h).
#include "engine/sql/result_steps.h"

#include <algorithm>
#include <cmath>

#include "engine/sql/expr/operators.h"
#include "engine/sql/planner.h"
#include "engine/sql/sort_prefix.h"

namespace tabrook::sql {

// An expression key sits at n + i even when earlier keys name outputs: with three outputs, an
// expression as second key is at index 4. orderPrefix() must pick the same places, or the sort's
// prefix and this comparison would disagree.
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

bool sameOutputs(const Row& a, const Row& b, size_t outputs) {
    for (size_t i = 0; i < outputs; ++i)
        if (compareForSort(a[i], b[i]) != 0) return false;
    return true;
}

// PERCENT rounds a part of a row up: 25 percent of 10 rows is 2.5, so 3 are kept. A plain count
// drops its fraction, and a negative one keeps no rows.
size_t topCount(const QueryPlan& plan, size_t rows) {
    if (!plan.top) return rows;
    if (plan.topPercent)
        return std::min(rows, static_cast<size_t>(std::ceil(rows * *plan.top / 100.0)));
    return std::min(rows, static_cast<size_t>(std::max(0.0, *plan.top)));
}

OutputStep::OutputStep(size_t outputs, const RunOptions& options, ResultSet& result)
    : outputs_(outputs), options_(options), result_(result) {
    if (options_.rowIds) options_.rowIds->clear();
}

bool OutputStep::add(Row& row, RowId id) {
    // Drops the ORDER BY values behind the outputs, so any step that compares them must do so
    // before this one.
    row.resize(outputs_);
    if (options_.rowIds) options_.rowIds->push_back(id);
    if (options_.sink)
        options_.sink(row);
    else if (options_.store)
        options_.store->push_back(std::move(row));
    else
        result_.rows.push_back(std::move(row));
    return true;
}

// A percentage cannot be worked out until the rows are counted, so limit_ starts as maxRows and
// setTotal() has to set it before the first add(). Ties matter only with both TOP and ORDER BY.
CutStep::CutStep(const QueryPlan& plan, size_t maxRows, ResultStep& next)
    : plan_(plan),
      maxRows_(maxRows),
      limit_(plan.top && plan.topPercent ? maxRows : std::min(maxRows, topCount(plan, SIZE_MAX))),
      ties_(plan.top && !plan.order.empty()),
      next_(next) {}

void CutStep::setTotal(size_t rows) {
    limit_ = std::min(maxRows_, topCount(plan_, rows));
}

bool CutStep::add(Row& row, RowId id) {
    if (count_ >= limit_) {  // past the limit only rows tied with the last one, up to maxRows
        if (!ties_ || limit_ == 0 || count_ >= maxRows_ || compareKeys(plan_, last_, row) != 0)
            return false;
    } else if (ties_ && count_ + 1 == limit_) {
        // Copied before next_.add(), which may move the row's values away.
        last_ = row;
    }
    ++count_;
    // Without ties the limit-th row already answers false, so no further row is asked for. With
    // TOP 2 and keys 5, 5, 5, 7 the third row ties and is handed on, and the 7 is refused.
    const bool more = count_ < limit_ || (ties_ && count_ < maxRows_);
    return next_.add(row, id) && more;
}

namespace {

SpillingSorter::Less orderLess(const QueryPlan& plan, bool sorted) {
    if (!sorted) return nullptr;
    // The comparison keeps a reference to the plan, which must outlive the sorter.
    return [&plan](const Row& a, const Row& b) { return compareKeys(plan, a, b) < 0; };
}

SpillingSorter::Prefix orderPrefix(const QueryPlan& plan) {
    std::vector<std::pair<size_t, bool>> keys;
    for (size_t i = 0; i < plan.order.size(); ++i) {
        const OrderKey& k = plan.order[i];
        keys.emplace_back(k.expr ? plan.outputs.size() + i : size_t(k.output), k.descending);
    }
    return keyPrefix(std::move(keys));
}

}  // namespace

GatherStep::GatherStep(const QueryPlan& plan, QueryContext& ctx, size_t maxRows, bool sorted,
                       CutStep& next)
    : ctx_(ctx), sorter_(orderLess(plan, sorted), ctx.sortMemory), next_(next) {
    // Only the rows the cut can keep: TOP n's first n (and their ties), or the caller's limit.
    const size_t wanted = std::min(maxRows, topCount(plan, SIZE_MAX));
    // A percentage's limit depends on the total, so there the sorter is not told to drop rows.
    if (sorted && !(plan.top && plan.topPercent) && wanted != SIZE_MAX) sorter_.keepFirst(wanted);
    if (sorted) sorter_.setPrefix(orderPrefix(plan));
}

bool GatherStep::add(Row& row, RowId id) {
    sorter_.add(std::move(row), id);
    ++count_;
    return true;
}

void GatherStep::finish() {
    if (sorter_.spilledRuns() > 0) ++ctx_.spills;
    next_.setTotal(count_);
    sorter_.drain([&](Row& r, RowId id) { return next_.add(r, id); });
    next_.finish();
}

// Orders by the outputs alone, so rows that sameOutputs() finds equal become neighbours, which
// finish() depends on. Differing ORDER BY values do not keep two rows apart.
DistinctStep::DistinctStep(size_t outputs, QueryContext& ctx, ResultStep& next)
    : outputs_(outputs),
      ctx_(ctx),
      sorter_(
          [outputs](const Row& a, const Row& b) {
              for (size_t i = 0; i < outputs; ++i) {
                  const int c = compareForSort(a[i], b[i]);
                  if (c != 0) return c < 0;
              }
              return false;
          },
          ctx.sortMemory),
      next_(next) {
    sorter_.setPrefix(leadingValuesPrefix(outputs));
}

bool DistinctStep::add(Row& row, RowId id) {
    sorter_.add(std::move(row), id);
    return true;
}

void DistinctStep::finish() {
    if (sorter_.spilledRuns() > 0) ++ctx_.spills;
    // The sort is stable: the first of equal rows comes first, and is handed on once the next
    // row differs from it.
    std::optional<std::pair<Row, RowId>> kept;
    bool open = true;
    sorter_.drain([&](Row& r, RowId id) {
        // With outputs 1, 1, 2 the first row is kept, the second dropped, and the 2 sends the 1 on
        // and takes its place. The kept row is held back because next_.add() may empty it, leaving
        // nothing to compare with.
        if (kept) {
            if (sameOutputs(kept->first, r, outputs_)) return true;
            open = next_.add(kept->first, kept->second);
            if (!open) return false;
            kept->first = std::move(r);
            kept->second = id;
        } else {
            kept.emplace(std::move(r), id);
        }
        return true;
    });
    // The last kept row has no successor to send it on. It is withheld if the next step has
    // already refused more, and with no input there is none.
    if (kept && open) next_.add(kept->first, kept->second);
    next_.finish();
}

bool UnionStep::add(Row& row, RowId id) {
    // Later steps index a row by the first SELECT's layout, so a shorter row must reach that width
    // before it is handed on.
    row.resize(width_);
    open_ = next_.add(row, id);
    return open_;
}

}  // namespace tabrook::sql

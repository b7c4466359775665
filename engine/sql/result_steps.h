// The steps a SELECT's rows pass through after projection or grouping, one row at a time: DISTINCT,
// the meeting point of a UNION's SELECTs, ORDER BY, TOP n [PERCENT] with its ties, and the
// output. The steps that need every row first (DISTINCT, ORDER BY, TOP PERCENT's count) gather
// them in the spilling sort, so the rows held stay within the sort memory.
#pragma once

#include <optional>

#include "engine/sql/executor.h"
#include "engine/sql/spill_sort.h"

namespace tabrook::sql {

// Result rows hold the outputs, then one value per ORDER BY key (Null for a key naming an output).
int compareKeys(const QueryPlan& plan, const Row& a, const Row& b);
bool sameOutputs(const Row& a, const Row& b, size_t outputs);
// How many of `rows` rows TOP keeps (before ties); all of them without TOP.
size_t topCount(const QueryPlan& plan, size_t rows);

// add() returns false once no more rows are wanted; finish() hands on the rows the step holds and
// then finishes the next step.
class ResultStep {
  public:
    virtual ~ResultStep() = default;
    virtual bool add(Row& row, RowId id) = 0;
    virtual void finish() = 0;
};

// The last step: each row cut to the outputs goes to the caller's sink, store or result rows;
// its id to the caller's ids.
class OutputStep final : public ResultStep {
  public:
    OutputStep(size_t outputs, const RunOptions& options, ResultSet& result);
    bool add(Row& row, RowId id) override;
    void finish() override {}

  private:
    size_t outputs_;
    const RunOptions& options_;
    ResultSet& result_;
};

// TOP and the caller's row limit: the first rows, and with TOP ... ORDER BY those tied with the
// last of them.
class CutStep final : public ResultStep {
  public:
    CutStep(const QueryPlan& plan, size_t maxRows, ResultStep& next);
    // TOP n PERCENT: the number of rows before the cut, given before the first row.
    void setTotal(size_t rows);
    bool add(Row& row, RowId id) override;
    void finish() override { next_.finish(); }

  private:
    const QueryPlan& plan_;
    size_t maxRows_;
    size_t limit_;
    bool ties_;
    size_t count_ = 0;
    Row last_;  // the limit-th row, which later rows must tie with
    ResultStep& next_;
};

// ORDER BY through the spilling sort (kept to the first rows a cut wants), or without `sorted`
// the rows held in their order until their count is known (TOP n PERCENT).
class GatherStep final : public ResultStep {
  public:
    GatherStep(const QueryPlan& plan, QueryContext& ctx, size_t maxRows, bool sorted,
               CutStep& next);
    bool add(Row& row, RowId id) override;
    void finish() override;

  private:
    QueryContext& ctx_;
    SpillingSorter sorter_;
    size_t count_ = 0;
    CutStep& next_;
};

// DISTINCT, or UNION without ALL: of rows with equal outputs the first is kept; the rows come out
// ordered by their outputs.
class DistinctStep final : public ResultStep {
  public:
    DistinctStep(size_t outputs, QueryContext& ctx, ResultStep& next);
    bool add(Row& row, RowId id) override;
    void finish() override;

  private:
    size_t outputs_;
    QueryContext& ctx_;
    SpillingSorter sorter_;
    ResultStep& next_;
};

// Where a UNION's SELECTs meet: each row widened to the first SELECT's outputs and order keys.
// One SELECT's end does not finish the next step; finishAll() does, after the last SELECT.
class UnionStep final : public ResultStep {
  public:
    UnionStep(size_t width, ResultStep& next) : width_(width), next_(next) {}
    bool add(Row& row, RowId id) override;
    void finish() override {}
    void finishAll() { next_.finish(); }
    // False once the next step wants no more rows: the SELECTs still to come need not run.
    bool open() const { return open_; }

  private:
    size_t width_;
    bool open_ = true;
    ResultStep& next_;
};

}  // namespace tabrook::sql

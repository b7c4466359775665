// Evaluating a bound expression on one row: operators and functions from the expressions library,
// Between / In / Is Null / Exists / Any / All / scalar sub-queries built on them.
#include <algorithm>

#include "engine/sql/candidate_lookup.h"
#include "engine/sql/executor.h"
#include "engine/sql/expr/operator_parts.h"
#include "engine/sql/expr/operators.h"
#include "engine/sql/syntax_errors.h"
#include "engine/value/engine_error.h"

namespace tabrook::sql {
namespace {

// Computes the value of a bound expression for one row by recursing down its tree, with a plain
// Value() standing for Null. Columns are read from the Env or from the Envs it links to as outer
// rows, and sub-queries run through runQuery with the current Env as their outer row. Uncorrelated
// sub-queries run once per QueryContext: their rows stay in ctx.cache, or their candidates in
// ctx.lookups. Both maps are keyed by the address of the Expr, so the tree must stay in place
// while the context is in use. Correlated ones run again for each evaluation.
std::shared_ptr<ResultSet> subqueryRows(const Expr& e, const Env& env, QueryContext& ctx,
                                        size_t maxRows) {
    if (!e.correlated) {
        auto found = ctx.cache.find(&e);
        if (found != ctx.cache.end()) return found->second;
    }
    RunOptions options;
    options.outer = &env;
    options.maxRows = maxRows;
    auto rows = std::make_shared<ResultSet>(runQuery(*e.plan, ctx, options));
    if (!e.correlated) ctx.cache[&e] = rows;  // each kind of sub-query always asks the same maxRows
    return rows;
}

// The candidates of an uncorrelated sub-query's first column, run once and kept keyed (on file
// past half the sort memory).
const CandidateLookup& candidateLookup(const Expr& e, const Env& env, QueryContext& ctx) {
    auto found = ctx.lookups.find(&e);
    if (found != ctx.lookups.end()) return *found->second;
    auto lookup = std::make_shared<CandidateLookup>(ctx.sortMemory / 2);
    RunOptions options;
    options.outer = &env;
    // Only the first column is kept, and it goes to the lookup row by row instead of through a
    // ResultSet.
    options.sink = [&](Row& row) { lookup->add(row[0]); };
    runQuery(*e.plan, ctx, options);
    // Sealing ends the adding and comes before the first question put to the lookup.
    lookup->seal();
    if (lookup->spilled()) ++ctx.spills;
    // Stored only after the run has finished, so a query that throws leaves no half-filled lookup
    // behind for the next row.
    return *ctx.lookups.emplace(&e, std::move(lookup)).first->second;
}

// Any / In: true when some comparison is true, Null when none is but one is Null, else false.
Value anyOf(const Value& left, BinaryOp op, const std::vector<Value>& candidates) {
    // With no candidates nothing is compared, so the answer is false even when the left value is
    // Null.
    bool sawNull = false;
    for (const Value& c : candidates) {
        const Value r = applyBinary(op, left, c);
        if (r.isNull())
            sawNull = true;
        else if (isTrue(r))
            return Value::boolean(true);
    }
    return sawNull ? Value() : Value::boolean(false);
}

// The mirror of anyOf: the first false comparison decides, a Null one is remembered, and an empty
// list gives true. For 5 > ALL (3, Null, 7) the result is false, since the 7 outweighs the Null
// before it.
Value allOf(const Value& left, BinaryOp op, const std::vector<Value>& candidates) {
    bool sawNull = false;
    for (const Value& c : candidates) {
        const Value r = applyBinary(op, left, c);
        if (r.isNull())
            sawNull = true;
        else if (!isTrue(r))
            return Value::boolean(false);
    }
    return sawNull ? Value() : Value::boolean(true);
}

// Works on a Value, not a bool, because the result being negated may be Null.
Value notOf(const Value& v) {
    return applyUnary(UnaryOp::Not, v);
}

// Follows e.depth links outwards: depth 0 is the current row, 1 the enclosing query's. The
// reference points into that Env's row, so it holds only while that row is left unchanged.
const Value& columnValue(const Expr& e, const Env& env) {
    const Env* at = &env;
    for (int d = 0; d < e.depth && at; ++d) at = at->outer;
    if (!at) throw EngineError(kInvalidOperation, "the field \"" + e.name + "\" has no row here");
    return at->row.at(e.slot);
}

}  // namespace

// The result may refer to the row, to the expression tree or to scratch, so the caller must keep
// all three alive while using it.
const Value& evaluateInPlace(const Expr& e, const Env& env, QueryContext& ctx, Value& scratch) {
    if (e.kind == ExprKind::Column) return columnValue(e, env);
    if (e.kind == ExprKind::Literal) return e.value;
    scratch = evaluate(e, env, ctx);
    return scratch;
}

// Comparisons, the usual filters, are decided here without building a Boolean Value; everything
// else goes through evaluate.
bool evaluateCondition(const Expr& e, const Env& env, QueryContext& ctx) {
    if (e.kind == ExprKind::Binary) {
        const auto op = static_cast<BinaryOp>(e.op);
        // The range test relies on the comparison operators lying together in BinaryOp, from Equal
        // to GreaterEqual.
        if (op >= BinaryOp::Equal && op <= BinaryOp::GreaterEqual) {
            // Each operand needs its own scratch, or evaluating the right one would overwrite the
            // left.
            Value a, b;
            const Value& left = evaluateInPlace(*e.args[0], env, ctx, a);
            const Value& right = evaluateInPlace(*e.args[1], env, ctx, b);
            // A comparison with Null is not true, so the condition fails whichever side is Null.
            if (left.isNull() || right.isNull()) return false;
            return comparisonHolds(op, compareValues(left, right));
        }
    }
    Value scratch;
    return isTrue(evaluateInPlace(e, env, ctx, scratch));
}

Value evaluate(const Expr& e, const Env& env, QueryContext& ctx) {
    switch (e.kind) {
        case ExprKind::Literal:
            return e.value;
        case ExprKind::Column:
            return columnValue(e, env);
        case ExprKind::Unary: {
            Value a;
            return applyUnary(static_cast<UnaryOp>(e.op), evaluateInPlace(*e.args[0], env, ctx, a));
        }
        case ExprKind::Binary: {
            Value a, b;
            return applyBinary(static_cast<BinaryOp>(e.op),
                               evaluateInPlace(*e.args[0], env, ctx, a),
                               evaluateInPlace(*e.args[1], env, ctx, b));
        }
        case ExprKind::Between: {
            // The tested value is computed once and used against both bounds; both bounds are
            // evaluated even if the first already fails.
            const Value v = evaluate(*e.args[0], env, ctx);
            const Value low =
                applyBinary(BinaryOp::GreaterEqual, v, evaluate(*e.args[1], env, ctx));
            const Value high = applyBinary(BinaryOp::LessEqual, v, evaluate(*e.args[2], env, ctx));
            const Value both = applyBinary(BinaryOp::And, low, high);
            return e.negated ? notOf(both) : both;
        }
        case ExprKind::InList: {
            const Value v = evaluate(*e.args[0], env, ctx);
            // The whole list is evaluated before comparing, so an error in a later item is raised
            // even when an earlier one matches.
            std::vector<Value> list;
            for (size_t i = 1; i < e.args.size(); ++i)
                list.push_back(evaluate(*e.args[i], env, ctx));
            const Value r = anyOf(v, BinaryOp::Equal, list);
            return e.negated ? notOf(r) : r;
        }
        case ExprKind::InSelect: {
            const Value v = evaluate(*e.args[0], env, ctx);
            // The keyed lookup spares comparing with each candidate; a correlated sub-query can't
            // use it, as its rows change with the outer row.
            if (!e.correlated) {
                const CandidateLookup& lookup = candidateLookup(e, env, ctx);
                return e.negated ? lookup.allNotEqual(v) : lookup.anyEqual(v);
            }
            const auto rows = subqueryRows(e, env, ctx, SIZE_MAX);
            std::vector<Value> list;
            list.reserve(rows->rows.size());
            for (const Row& r : rows->rows) list.push_back(r[0]);
            const Value r = anyOf(v, BinaryOp::Equal, list);
            return e.negated ? notOf(r) : r;
        }
        case ExprKind::Quantified: {
            const Value v = evaluate(*e.args[0], env, ctx);
            const auto op = static_cast<BinaryOp>(e.op);
            // = ANY asks the same question as IN, and <> ALL the same as NOT IN, so both can use
            // the keyed lookup. Other operators compare candidate by candidate.
            if (!e.correlated && !e.all && op == BinaryOp::Equal)
                return candidateLookup(e, env, ctx).anyEqual(v);
            if (!e.correlated && e.all && op == BinaryOp::NotEqual)
                return candidateLookup(e, env, ctx).allNotEqual(v);
            const auto rows = subqueryRows(e, env, ctx, SIZE_MAX);
            std::vector<Value> list;
            for (const Row& r : rows->rows) list.push_back(r[0]);
            return e.all ? allOf(v, static_cast<BinaryOp>(e.op), list)
                         : anyOf(v, static_cast<BinaryOp>(e.op), list);
        }
        case ExprKind::Exists:
            // One row is enough to settle existence, so the run is limited to one.
            return Value::boolean(!subqueryRows(e, env, ctx, 1)->rows.empty());
        case ExprKind::Subquery: {
            // Two rows are enough to tell a single result from too many without running the query
            // to its end.
            const auto rows = subqueryRows(e, env, ctx, 2);
            if (rows->rows.size() > 1)
                throw EngineError(
                    kSubqueryRows,
                    "at most one record can be returned by the sub-query at position " +
                        std::to_string(e.pos + 1));
            // No row gives Null, not an error.
            return rows->rows.empty() ? Value() : rows->rows[0][0];
        }
        case ExprKind::IsNull: {
            Value a;
            const bool isNull = evaluateInPlace(*e.args[0], env, ctx, a).isNull();
            return Value::boolean(e.negated ? !isNull : isNull);
        }
        case ExprKind::CountStar:
        case ExprKind::Call: {
            // A negative aggregate index marks an ordinary function. Otherwise the value was
            // worked out for the group beforehand and e.slot finds it in env.aggregates.
            if (e.aggregate >= 0) {
                if (!env.aggregates)
                    throw EngineError(kAggregateInWhere,
                                      "aggregate " + e.text + " outside a group");
                return env.aggregates->at(e.slot);
            }
            const auto* fn = static_cast<const FunctionInfo*>(e.function);
            std::vector<Value> args;
            args.reserve(e.args.size());
            // Arguments are all evaluated before the call, so an error in one is raised whether or
            // not the function would use it.
            for (const auto& a : e.args) args.push_back(evaluate(*a, env, ctx));
            return fn->call(args, ctx.eval);
        }
    }
    return Value();
}

}  // namespace tabrook::sql

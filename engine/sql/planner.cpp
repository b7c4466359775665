// Conjunct placement and index choice. Filters stay attached after an index was chosen for them,
// so an index only narrows the rows that are tested; whatever it cannot serve exactly (a value
// that does not convert to the key's type) falls back to a scan when the query runs.
#include "engine/sql/planner.h"

#include <set>

#include "engine/sql/expr/operators.h"
#include "engine/sql/lexer.h"

namespace tabrook::sql {
namespace {

// Treats each source as the half-open slot range offset .. offset + columns.size(): with sources
// of 3 and 2 columns at offsets 0 and 3, slot 4 gives source 1. A slot outside every range gives
// -1, which is no source's number, so the subset tests below fail for an expression holding it.
int sourceOfSlot(const QueryPlan& plan, int slot) {
    for (size_t i = 0; i < plan.sources.size(); ++i)
        if (slot >= plan.sources[i].offset &&
            slot < plan.sources[i].offset + int(plan.sources[i].columns.size()))
            return int(i);
    return -1;
}

// The sources of this query an expression reads; `unsafe` when it holds an aggregate or a
// correlated sub-query (it is then tested only at the end of a row).
void referenced(const Expr& e, const QueryPlan& plan, std::set<int>& out, bool& unsafe) {
    // Columns of an enclosing query (depth other than 0) are not recorded, so an expression that
    // reads nothing else yields an empty set and is treated like a constant of this query.
    if (e.kind == ExprKind::Column && e.depth == 0) out.insert(sourceOfSlot(plan, e.slot));
    if (e.aggregate >= 0 || e.kind == ExprKind::CountStar) unsafe = true;
    // The walk follows args and does not enter e.plan, so what a correlated sub-query reads is
    // missing from `out`. Callers must therefore check `unsafe` before relying on the set.
    if (e.plan && e.correlated) unsafe = true;
    for (const auto& a : e.args)
        if (a) referenced(*a, plan, out, unsafe);
}

// Adds to `out` without clearing it; planAccess depends on this to build its running set of filled
// sources.
void sourcesUnder(const FromNode& node, std::set<int>& out) {
    if (node.kind == FromNode::Kind::Source) out.insert(node.source);
    if (node.left) sourcesUnder(*node.left, out);
    if (node.right) sourcesUnder(*node.right, out);
}

// An empty `a` is a subset of everything, which is how a conjunct without columns of this query
// ends up on the first FROM item.
bool subset(const std::set<int>& a, const std::set<int>& b) {
    for (int x : a)
        if (!b.count(x)) return false;
    return true;
}

// `col op value` with col a column of `source` and value reading only `available` sources.
struct KeyTerm {
    // Position within the source's own columns (slot minus offset), not a slot number.
    int column = -1;
    // Read as if the column stood on the left, whichever way round the statement had it.
    BinaryOp op = BinaryOp::Equal;
    ExprPtr value;
    // Set only for Like terms; for other operators it stays empty.
    std::string likePrefix;
};

// Tries the column on either side, so A.x = B.y can serve either table: with A available, planning
// B gives column y with value A.x. A refused term loses nothing but the chance of a faster path,
// since it stays attached as a condition and is still tested.
std::optional<KeyTerm> keyTerm(const ExprPtr& e, const QueryPlan& plan, int source,
                               const std::set<int>& available) {
    if (e->kind != ExprKind::Binary) return std::nullopt;
    const auto op = static_cast<BinaryOp>(e->op);
    if (op != BinaryOp::Equal && op != BinaryOp::Less && op != BinaryOp::LessEqual &&
        op != BinaryOp::Greater && op != BinaryOp::GreaterEqual && op != BinaryOp::Like)
        return std::nullopt;
    for (int side = 0; side < 2; ++side) {
        const Expr& col = *e->args[side];
        const ExprPtr& other = e->args[1 - side];
        if (col.kind != ExprKind::Column || col.depth != 0 ||
            sourceOfSlot(plan, col.slot) != source)
            continue;
        std::set<int> refs;
        bool unsafe = false;
        referenced(*other, plan, refs, unsafe);
        // The value must be known before a row of `source` is read. As callers leave `source` out
        // of `available`, a comparison between two fields of the same table is refused here.
        if (unsafe || !subset(refs, available)) continue;
        KeyTerm t;
        t.column = col.slot - plan.sources[source].offset;
        t.value = other;
        t.op = op;
        if (op == BinaryOp::Like) {
            if (side != 0 || other->kind != ExprKind::Literal ||
                other->value.kind() != Value::Kind::Text)
                continue;
            const std::string& pattern = other->value.asText();
            // Only a literal prefix followed by a single final * will do: 'abc*' finds the * at 3
            // and gives the prefix abc. '*abc' has no prefix, 'abc' has no wildcard, and 'ab*c' or
            // 'ab?' ask for more than a prefix, so these remain plain filters.
            const size_t special = pattern.find_first_of("*?#[");
            if (special == 0 || special == std::string::npos || pattern.substr(special) != "*")
                continue;
            t.likePrefix = pattern.substr(0, special);
            return t;
        }
        if (side == 1) {  // value op col: mirror the comparison
            // 5 < col must become col > 5. Left as it was, 5 would be taken as the upper end of
            // the range and the index would skip the very rows that match. Equality reads the same
            // both ways and needs no change.
            if (op == BinaryOp::Less)
                t.op = BinaryOp::Greater;
            else if (op == BinaryOp::LessEqual)
                t.op = BinaryOp::GreaterEqual;
            else if (op == BinaryOp::Greater)
                t.op = BinaryOp::Less;
            else if (op == BinaryOp::GreaterEqual)
                t.op = BinaryOp::LessEqual;
        }
        return t;
    }
    return std::nullopt;
}

// Lists the types that are not numbers, so a type newly added to DataType counts as a number in
// the hash and cannotFail decisions until it is named here.
bool numericType(DataType t) {
    switch (t) {
        case DataType::Text:
        case DataType::Memo:
        case DataType::Binary:
        case DataType::LongBinary:
        case DataType::Guid:
            return false;
        default:
            return true;
    }
}

// An equality on a one-field index of a number field, probed with a value read from earlier
// tables (a join): after many probes the executor may hash the table's rows on that field instead.
// Equal keys then come in row-id order, as the index holds them; text keys stay with the index,
// whose key encoding the hash does not share.
void markHashable(AccessPath& path, const TableDefinition& def, const Source& src,
                  const QueryPlan& plan) {
    if (path.kind != AccessPath::Kind::IndexEqual || path.equalKeys.size() != 1) return;
    const RealIndexDefinition& real = def.realIndexes.at(path.realIndex);
    if (real.columns.size() != 1) return;
    std::set<int> refs;
    bool unsafe = false;
    referenced(*path.equalKeys[0], plan, refs, unsafe);
    // With no reference to another source, each probe would use the same key and a hash would gain
    // nothing. Both the key and the field must be of number types; the path stays IndexEqual and
    // merely gains a hashColumn.
    if (refs.empty() || unsafe || !numericType(path.equalKeys[0]->type)) return;
    const ColumnDefinition* column = def.columnByNumber(real.columns[0].columnNumber);
    // The pointer difference gives the position in def.columns. The loop below translates it
    // through baseColumn, because hashColumn counts the source's columns.
    const int ci = int(column - def.columns.data());
    if (!numericType(column->type)) return;
    for (size_t i = 0; i < src.columns.size(); ++i)
        if (src.columns[i].baseColumn == ci) path.hashColumn = int(i);
}

// Turns the terms into key terms, scores each logical index by them and keeps the best; failing
// that it tries a hash, and otherwise leaves the node's access as it was. The terms themselves are
// not removed, so they must still be tested on the rows the path returns.
void chooseIndex(FromNode& node, const QueryPlan& plan, JetFile& jet,
                 const std::vector<ExprPtr>& terms, const std::set<int>& available) {
    const Source& src = plan.sources[node.source];
    if (src.tableName.empty()) return;
    const TableDefinition& def = jet.tableDefinition(src.tdefPage, src.tableName);
    std::vector<KeyTerm> keys;
    for (const ExprPtr& t : terms)
        if (auto k = keyTerm(t, plan, node.source, available)) keys.push_back(*k);
    if (keys.empty()) return;
    // An index has to beat this score strictly, so one that no term can use scores 0 and is passed
    // over, and on a tie the index listed first wins.
    int best = -1, bestScore = 0;
    AccessPath bestPath;
    for (const LogicalIndexDefinition& logical : def.logicalIndexes) {
        const RealIndexDefinition& real = def.realIndexes.at(logical.realIndex);
        AccessPath path;
        path.realIndex = int(logical.realIndex);
        path.indexName = logical.name;
        // Leading columns bound by equality.
        for (const IndexColumn& ic : real.columns) {
            const ColumnDefinition* column = def.columnByNumber(ic.columnNumber);
            const int ci = int(column - def.columns.data());
            const KeyTerm* eq = nullptr;
            for (const KeyTerm& k : keys)
                if (k.column == ci && k.op == BinaryOp::Equal) eq = &k;
            // Index keys are ordered by their leading columns, so the first column without an
            // equality ends the usable prefix: on an index (a, b, c), equalities on a and c bind
            // only a. If one column has several equalities, the last is used as the key.
            if (!eq) break;
            path.equalKeys.push_back(eq->value);
        }
        int score = 0;
        if (!path.equalKeys.empty()) {
            path.kind = AccessPath::Kind::IndexEqual;
            // Each bound column counts 100 and a fully bound unique index gets 50 more: a unique
            // one-field index scores 150, two bound fields of a plain index 200. Any equality
            // outranks a range, which reaches 40 at most.
            score =
                100 * int(path.equalKeys.size()) +
                ((real.flags & indexflag::Unique) && path.equalKeys.size() == real.columns.size()
                     ? 50
                     : 0);
        } else if (real.columns[0].ascending) {
            const ColumnDefinition* column = def.columnByNumber(real.columns[0].columnNumber);
            const int ci = int(column - def.columns.data());
            // All terms on the first column merge into one range: a >= 5 and a < 10 set both ends
            // and score 20 + 10 = 30, as much as a Like prefix alone. A second lower or upper
            // bound replaces the first, which is harmless because both are still tested as
            // conditions.
            for (const KeyTerm& k : keys) {
                if (k.column != ci) continue;
                if (!k.likePrefix.empty() &&
                    (column->type == DataType::Text || column->type == DataType::Memo)) {
                    path.kind = AccessPath::Kind::IndexRange;
                    path.likePrefix = k.likePrefix;
                    score = std::max(score, 30);
                } else if (k.op == BinaryOp::Greater || k.op == BinaryOp::GreaterEqual) {
                    path.kind = AccessPath::Kind::IndexRange;
                    path.low = k.value;
                    path.lowInclusive = k.op == BinaryOp::GreaterEqual;
                    score = std::max(score, 20);
                } else if (k.op == BinaryOp::Less || k.op == BinaryOp::LessEqual) {
                    path.kind = AccessPath::Kind::IndexRange;
                    path.high = k.value;
                    path.highInclusive = k.op == BinaryOp::LessEqual;
                    score = std::max(score, 20);
                }
            }
            if (path.low && path.high) score += 10;
        }
        if (score > bestScore) {
            bestScore = score;
            best = path.realIndex;
            bestPath = path;
        }
    }
    if (best >= 0) {
        // The hash option is marked only on the winning path, after the scoring, so it has no
        // influence on which index is chosen.
        node.access = bestPath;
        markHashable(node.access, def, src, plan);
        return;
    }
    // No index: an equality with earlier tables' fields is served by a hash of this table's rows.
    for (const KeyTerm& k : keys) {
        if (k.op != BinaryOp::Equal || !k.likePrefix.empty()) continue;
        std::set<int> refs;
        bool unsafe = false;
        referenced(*k.value, plan, refs, unsafe);
        if (refs.empty()) continue;  // a constant: the scan's filter serves it as well
        const DataType columnType = src.columns[k.column].type;
        // Groups types whose values may meet in a hash: 1 for text, 2 for numbers, 0 for types
        // that are not hashed.
        auto family = [](DataType t) {
            switch (t) {
                case DataType::Text:
                case DataType::Memo:
                    return 1;
                case DataType::Binary:
                case DataType::LongBinary:
                case DataType::Guid:
                    return 0;
                default:
                    return 2;
            }
        };
        // A text field set equal to a number, or a binary or GUID field on either side, is skipped
        // here; if no later term fits, the table stays a scan. The first term that fits is taken.
        if (family(columnType) == 0 || family(columnType) != family(k.value->type)) continue;
        node.access.kind = AccessPath::Kind::Hash;
        node.access.hashColumn = k.column;
        node.access.equalKeys = {k.value};
        return;
    }
}

// Plans the left side before the right. `available` holds the sources filled before this node and
// is passed by value, so one branch's additions cannot leak into another.
void planNode(FromNode& node, QueryPlan& plan, JetFile& jet, std::set<int> available) {
    if (node.kind == FromNode::Kind::Source) {
        chooseIndex(node, plan, jet, node.filters, available);
        return;
    }
    planNode(*node.left, plan, jet, available);
    std::set<int> leftSources = available;
    sourcesUnder(*node.left, leftSources);
    if (node.right->kind == FromNode::Kind::Source) {
        // The right table is looked up by the join's condition, whose values may come from any
        // source on the left as well as from earlier FROM items.
        chooseIndex(*node.right, plan, jet, node.on, leftSources);
    } else {
        // A join nested on the right is planned with only what was available before this join, so
        // none of its keys depends on a row of the left side.
        planNode(*node.right, plan, jet, available);
    }
}

// A test of one field that cannot fail: the field compared with a constant of its kind (number
// with number, text with text), or Is [Not] Null.
bool cannotFail(const Expr& e) {
    if (e.kind == ExprKind::IsNull) return e.args[0]->kind == ExprKind::Column;
    if (e.kind != ExprKind::Binary) return false;
    const auto op = static_cast<BinaryOp>(e.op);
    // Relies on the comparison operators standing together in BinaryOp, from Equal to
    // GreaterEqual; an operator inserted between them would be accepted here too.
    if (op < BinaryOp::Equal || op > BinaryOp::GreaterEqual) return false;
    const Expr& a = *e.args[0];
    const Expr& b = *e.args[1];
    const Expr* column = a.kind == ExprKind::Column ? &a : &b;
    // When both sides are columns, the second is taken as the constant and fails the Literal test
    // below.
    const Expr* constant = column == &a ? &b : &a;
    if (column->kind != ExprKind::Column || constant->kind != ExprKind::Literal) return false;
    const Value::Kind kind = constant->value.kind();
    if (kind == Value::Kind::Null) return true;
    if (kind == Value::Kind::Binary || kind == Value::Kind::Guid) return false;
    const bool textColumn = column->type == DataType::Text || column->type == DataType::Memo;
    if (kind == Value::Kind::Text) return textColumn;
    return numericType(column->type);
}

// A WHERE conjunct placed on an inner join that reads only the right-hand source (a table reached
// through inner joins) goes to that source, so its rows are tested before they are joined.
void pushDown(FromNode& node, const ExprPtr& w, const std::set<int>& refs, const QueryPlan& plan) {
    FromNode* at = &node;
    // Goes down to the right only while that side holds everything the test reads. It stops at a
    // left join, where a WHERE test must also see the rows whose right side was filled with Nulls;
    // moved below the join, it would change the result.
    while (at->kind == FromNode::Kind::Join && at->join == FromItem::JoinType::Inner) {
        std::set<int> right;
        sourcesUnder(*at->right, right);
        if (!subset(refs, right)) break;
        at = at->right.get();
    }
    // Nothing was descended, or the walk ended at a join or a derived table: the test stays on the
    // whole FROM item.
    if (at == &node || at->kind != FromNode::Kind::Source ||
        plan.sources[at->source].tableName.empty()) {
        node.filters.push_back(w);
        return;
    }
    // Set with the first filter and still true after later ones, since planAccess sends only
    // cannotFail tests on a single source here. Code that attaches another kind of filter to such
    // a node must clear the flag.
    if (at->filters.empty()) at->filtersOwnOnly = true;
    at->filters.push_back(w);
}

}  // namespace

// The steps depend on their order: conjuncts are placed first because chooseIndex reads its terms
// from the items' filters, and the ORDER BY step runs last because it only replaces a scan that no
// filter has improved.
void planAccess(QueryPlan& plan, JetFile& jet) {
    // WHERE conjuncts go to the first comma item after which every source they read is filled.
    std::vector<ExprPtr> rest;
    // filled[k] holds every source of items 0 .. k. For FROM A, B, C the sets are {0}, {0, 1} and
    // {0, 1, 2}, so a test on B and C goes to item 2 and a test on A alone to item 0.
    std::vector<std::set<int>> filled;
    std::set<int> soFar;
    for (const auto& item : plan.from) {
        sourcesUnder(*item, soFar);
        filled.push_back(soFar);
    }
    for (const ExprPtr& w : plan.where) {
        std::set<int> refs;
        bool unsafe = false;
        referenced(*w, plan, refs, unsafe);
        bool placed = false;
        if (!unsafe)
            for (size_t k = 0; k < plan.from.size() && !placed; ++k)
                if (subset(refs, filled[k])) {
                    // Only a test that cannot fail may run before the join; one that could raise
                    // an error might otherwise raise it for a row the join would have dropped.
                    if (refs.size() == 1 && cannotFail(*w))
                        pushDown(*plan.from[k], w, refs, plan);
                    else
                        plan.from[k]->filters.push_back(w);
                    placed = true;
                }
        if (!placed) rest.push_back(w);
    }
    plan.where = std::move(rest);

    std::set<int> available;
    for (size_t k = 0; k < plan.from.size(); ++k) {
        FromNode& item = *plan.from[k];
        if (item.kind == FromNode::Kind::Source)
            chooseIndex(item, plan, jet, item.filters, available);
        else
            planNode(item, plan, jet, available);
        // Updated after the item is planned, so its own sources do not count as available to its
        // keys.
        available = filled[k];
    }

    // ORDER BY over one table's columns that lead an index: walk the index instead of sorting.
    if (plan.from.size() == 1 && plan.from[0]->kind == FromNode::Kind::Source && !plan.grouped &&
        !plan.distinct && !plan.unionNext && !plan.order.empty() &&
        plan.from[0]->access.kind == AccessPath::Kind::Scan) {
        FromNode& node = *plan.from[0];
        const Source& src = plan.sources[node.source];
        if (src.tableName.empty()) return;
        const TableDefinition& def = jet.tableDefinition(src.tdefPage, src.tableName);
        std::vector<std::pair<int, bool>> wanted;  // column, descending
        for (const OrderKey& k : plan.order) {
            const Expr* e = k.expr ? k.expr.get() : plan.outputs[k.output].get();
            // A computed sort key or one from an enclosing query cannot be matched to an index
            // column, so the whole step is given up and the sort remains.
            if (e->kind != ExprKind::Column || e->depth != 0) return;
            wanted.emplace_back(e->slot - src.offset, k.descending);
        }
        for (const LogicalIndexDefinition& logical : def.logicalIndexes) {
            const RealIndexDefinition& real = def.realIndexes.at(logical.realIndex);
            // An index may have more columns than the ORDER BY, but not fewer.
            if (real.columns.size() < wanted.size()) continue;
            bool fits = true;
            std::optional<bool> reversed;
            for (size_t i = 0; i < wanted.size() && fits; ++i) {
                const ColumnDefinition* column = def.columnByNumber(real.columns[i].columnNumber);
                if (int(column - def.columns.data()) != wanted[i].first) fits = false;
                // True when this column would have to be read backwards. All columns must agree:
                // an index (a ascending, b ascending) serves a, b forwards and a DESC, b DESC
                // backwards, but not a, b DESC.
                const bool rev = wanted[i].second == real.columns[i].ascending;
                if (reversed && *reversed != rev) fits = false;
                reversed = rev;
            }
            if (!fits) continue;
            node.access.kind = AccessPath::Kind::IndexOrder;
            node.access.realIndex = int(logical.realIndex);
            node.access.indexName = logical.name;
            node.access.descending = reversed.value_or(false);
            return;
        }
    }
}

// Kind::IndexOrder is set only at the end of planAccess, so the answer is meaningful only after
// that has run.
bool orderServedByIndex(const QueryPlan& plan) {
    return plan.from.size() == 1 && plan.from[0]->access.kind == AccessPath::Kind::IndexOrder;
}

namespace {

// Writes one line per node, children indented by two more. A derived table's own plan follows its
// line through describePlan, so the two functions call each other down through nested queries.
void describeNode(const FromNode& node, const QueryPlan& plan, int indent, std::string& out) {
    const std::string pad(indent, ' ');
    if (node.kind == FromNode::Kind::Join) {
        out += pad + (node.join == FromItem::JoinType::Left ? "left join" : "inner join") + "\n";
        describeNode(*node.left, plan, indent + 2, out);
        describeNode(*node.right, plan, indent + 2, out);
        return;
    }
    const Source& src = plan.sources[node.source];
    std::string what = src.tableName.empty() ? "sub-query" : "[" + src.tableName + "]";
    if (src.name != src.tableName) what += " as [" + src.name + "]";
    const AccessPath& a = node.access;
    switch (a.kind) {
        case AccessPath::Kind::Scan:
            out += pad + "scan " + what + "\n";
            break;
        case AccessPath::Kind::IndexEqual: {
            std::string keys;
            for (const auto& k : a.equalKeys) keys += (keys.empty() ? "" : ", ") + k->text;
            out += pad + "index [" + a.indexName + "] of " + what + " equal to (" + keys + ")\n";
            break;
        }
        case AccessPath::Kind::IndexRange:
            out += pad + "index [" + a.indexName + "] of " + what + " range";
            if (!a.likePrefix.empty()) out += " Like '" + a.likePrefix + "*'";
            // Either bound may be absent; with both set and the texts 5 and 10, the line ends in "
            // >= 5 < 10".
            if (a.low) out += std::string(a.lowInclusive ? " >= " : " > ") + a.low->text;
            if (a.high) out += std::string(a.highInclusive ? " <= " : " < ") + a.high->text;
            out += "\n";
            break;
        case AccessPath::Kind::Hash:
            out += pad + "hash of " + what + " on [" + src.columns[a.hashColumn].name +
                   "] = " + a.equalKeys[0]->text + "\n";
            break;
        case AccessPath::Kind::IndexOrder:
            out += pad + "index [" + a.indexName + "] of " + what + " in order" +
                   (a.descending ? " (backwards)" : "") + "\n";
            break;
    }
    if (src.derived) out += describePlan(*src.derived, indent + 2);
}

}  // namespace

// Lists the FROM items first and then the steps applied to their rows. The sort line is left out
// when an index already gives the order, and the members of a union follow one another at the same
// indent.
std::string describePlan(const QueryPlan& plan, int indent) {
    std::string out;
    for (const auto& item : plan.from) describeNode(*item, plan, indent, out);
    const std::string pad(indent, ' ');
    if (plan.grouped) out += pad + "group" + (plan.groupBy.empty() ? " (one group)" : "") + "\n";
    if (plan.distinct) out += pad + "distinct\n";
    if (!plan.order.empty() && !orderServedByIndex(plan)) out += pad + "sort\n";
    if (plan.top)
        out += pad + "top " + std::to_string(static_cast<long long>(*plan.top)) +
               (plan.topPercent ? " percent" : "") + "\n";
    if (plan.unionNext) {
        out += pad + (plan.unionAll ? "union all\n" : "union\n");
        out += describePlan(*plan.unionNext, indent);
    }
    return out;
}

}  // namespace tabrook::sql

// Binding a SELECT: FROM sources get their slots, names are resolved (inner scope first, then
// the enclosing queries, then the parameters), expressions get their types, aggregates their
// accumulators; the planner then places the WHERE conjuncts and picks the access paths.
#include "engine/sql/binder.h"

#include <algorithm>
#include <functional>

#include "engine/sql/expr/aggregates.h"
#include "engine/sql/expr/functions.h"
#include "engine/sql/expr/operators.h"
#include "engine/sql/lexer.h"
#include "engine/sql/planner.h"
#include "engine/sql/syntax_errors.h"
#include "engine/storage/text_sort.h"
#include "engine/value/engine_error.h"
#include "engine/value/value_from_text.h"

namespace tabrook::sql {

// Turns a parsed SELECT into a QueryPlan, writing slots, types and accumulator numbers into the
// expression tree itself. bindSelect makes a plan and a scope, has FromBuilder lay the FROM
// sources out as one row of slots, then runs bindExpr over the clauses. Scopes are linked through
// `outer`, so a sub-query, bound by a recursive bindSelect, can resolve names in the queries
// around it. FROM has to be bound first, since names resolve against the sources added so far, and
// planAccess comes last, when the conjuncts and the columns used are known.
struct BindScope {
    QueryPlan* plan = nullptr;
    BindScope* outer = nullptr;
    // False while FROM, WHERE and GROUP BY are bound; bindSelect sets it before the outputs, and
    // it stays set for HAVING and ORDER BY.
    bool aggregatesAllowed = false;
    // True only while an aggregate's argument is bound. A sub-query inside that argument has a
    // scope of its own, where it starts out false.
    bool inAggregate = false;
    // Set when an expression in this query or in one nested in it reads a column from further out;
    // becomes the plan's `correlated`.
    bool readsOuter = false;
};

namespace {

DataType typeOfValue(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Boolean:
            return DataType::Boolean;
        case Value::Kind::Byte:
            return DataType::Byte;
        case Value::Kind::Integer:
            return DataType::Integer;
        case Value::Kind::Long:
            return DataType::Long;
        case Value::Kind::Currency:
            return DataType::Currency;
        case Value::Kind::Single:
            return DataType::Single;
        case Value::Kind::Double:
            return DataType::Double;
        case Value::Kind::Date:
            return DataType::Date;
        case Value::Kind::Binary:
            return DataType::Binary;
        case Value::Kind::Guid:
            return DataType::Guid;
        // Kinds without a case above are typed as Text.
        default:
            return DataType::Text;
    }
}

}  // namespace

// Names compare as the file orders text: case-insensitively (accents count).
bool sameName(const CodePage& codePage, const std::string& a, const std::string& b) {
    // Also the only way for a name the code page cannot hold to match, because encoding it below
    // throws.
    if (equalsIgnoreCase(a, b)) return true;
    try {
        return textSortKey(codePage.encode(a)) == textSortKey(codePage.encode(b));
    } catch (const EngineError&) {
        return false;  // a name the code page cannot hold matches only itself
    }
}

// baseColumn is the position in def.columns, not the column's own number.
std::vector<ResultColumn> tableColumns(const TableDefinition& def) {
    std::vector<ResultColumn> out;
    for (size_t i = 0; i < def.columns.size(); ++i) {
        const ColumnDefinition& c = def.columns[i];
        ResultColumn r;
        r.name = c.name;
        r.type = c.type;
        r.size = fieldSizeOf(c.type, c.length);
        // These are the DAO field attribute bits: 1 fixed, 2 variable, 16 auto-increment. A
        // fixed-length counter gives 17.
        r.attributes = (c.isFixed() ? 1 : 2) | (c.isAutoIncrement() ? 16 : 0);
        r.baseTable = def.name;
        r.baseColumn = static_cast<int>(i);
        out.push_back(std::move(r));
    }
    return out;
}

// Flattens nested Ands from left to right: a And (b And c) gives a, b, c, while an Or stays whole
// as one conjunct. A null expression adds nothing. The entries share their nodes with the tree, so
// annotations show in both.
void splitConjuncts(const ExprPtr& e, std::vector<ExprPtr>& out) {
    if (!e) return;
    if (e->kind == ExprKind::Binary && e->op == static_cast<int>(BinaryOp::And)) {
        splitConjuncts(e->args[0], out);
        splitConjuncts(e->args[1], out);
        return;
    }
    out.push_back(e);
}

// Encodes the name once and compares sort keys over the catalog, taking the first match. Entries
// that are not tables are skipped, so a name held only by another kind of object ends in the
// error.
const CatalogEntry& Binder::findTable(const std::string& name) const {
    const CodePage& codePage = jet.codePage();
    std::string key;
    try {
        key = textSortKey(codePage.encode(name));
    } catch (const EngineError&) {
        // An empty key switches the loop below to comparing names exactly.
        key.clear();
    }
    for (const CatalogEntry& entry : jet.catalog()) {
        if (!entry.isTable()) continue;
        if (key.empty() ? entry.name == name : textSortKey(entry.rawName) == key) return entry;
    }
    throw EngineError(kTableNotFound, "cannot find the input table or query \"" + name + "\"");
}

const TableDefinition& Binder::definitionOf(const CatalogEntry& entry) {
    return jet.tableDefinition(entry.tdefPage(), entry.name);
}

namespace {

struct FromBuilder {
    Binder& binder;
    QueryPlan& plan;
    BindScope& scope;

    // Gives the source the next run of slots in the joined row and returns its index in
    // plan.sources. Sources of 3 and 2 columns get offsets 0 and 3, and slotCount ends at 5.
    int addSource(Source source) {
        source.offset = plan.slotCount;
        plan.slotCount += static_cast<int>(source.columns.size());
        source.used.assign(source.columns.size(), false);
        for (const Source& s : plan.sources)
            if (equalsIgnoreCase(s.name, source.name))
                throw EngineError(kSyntaxInFrom, "the table or alias \"" + source.name +
                                                     "\" is named twice in FROM");
        plan.sources.push_back(std::move(source));
        return static_cast<int>(plan.sources.size()) - 1;
    }

    // Recurses through joins, the left side before the right, so slots follow the order in which
    // the tables are written.
    std::unique_ptr<FromNode> build(const FromItem& item) {
        auto node = std::make_unique<FromNode>();
        if (item.kind == FromItem::Kind::Table) {
            const CatalogEntry& entry = binder.findTable(item.table);
            const TableDefinition& def = binder.definitionOf(entry);
            Source s;
            s.name = item.alias.empty() ? entry.name : item.alias;
            s.tableName = entry.name;
            s.tdefPage = entry.tdefPage();
            s.columns = tableColumns(def);
            node->source = addSource(std::move(s));
        } else if (item.kind == FromItem::Kind::Subquery) {
            Source s;
            // The derived table gets the enclosing scope, not this one: it can read columns of
            // outer queries but not those of its neighbours in FROM.
            s.derived = binder.bindSelect(*item.subquery, scope.outer);
            // The number is the place in this plan's sources, so an unnamed sub-query that comes
            // second is called Query2.
            s.name =
                item.alias.empty() ? "Query" + std::to_string(plan.sources.size() + 1) : item.alias;
            s.columns = s.derived->columns;
            // A column of a derived table must not pass for a field of the table underneath; an
            // empty baseTable makes bindSelect leave the output without a base field.
            for (auto& c : s.columns) c.baseTable.clear(), c.baseColumn = -1;
            node->source = addSource(std::move(s));
        } else {
            node->kind = FromNode::Kind::Join;
            node->left = build(*item.left);
            node->right = build(*item.right);
            node->join = item.join;
            // A right join becomes a left join with its sides exchanged, so later steps see no
            // Right. Only the nodes swap: slots are already given out, so column order is
            // unaffected.
            if (item.join == FromItem::JoinType::Right) {
                std::swap(node->left, node->right);
                node->join = FromItem::JoinType::Left;
            }
            // Bound after both sides so that their columns can be found, and before splitting, so
            // that the conjuncts are annotated.
            binder.bindExpr(*item.on, scope);
            splitConjuncts(item.on, node->on);
        }
        return node;
    }
};

// Looks at the arguments only, not into sub-queries, whose aggregates belong to their own plans.
bool containsAggregate(const Expr& e) {
    if (e.aggregate >= 0 || e.kind == ExprKind::CountStar) return true;
    for (const auto& a : e.args)
        if (a && containsAggregate(*a)) return true;
    return false;
}

// 3122: a column read outside an aggregate that no GROUP BY expression covers.
void checkGrouped(const Expr& e, const QueryPlan& plan) {
    // Stops at an aggregate, so the columns in its argument need no GROUP BY.
    if (e.aggregate >= 0 || e.kind == ExprKind::CountStar) return;
    // A match by text covers the whole expression. With GROUP BY Year(D), the output Year(D) + 1
    // does not match itself, but the recursion reaches Year(D), which does.
    for (const auto& g : plan.groupBy)
        if (equalsIgnoreCase(g->text, e.text) && !e.text.empty()) return;
    // Columns of enclosing queries have a greater depth and pass, being constant while this query
    // runs. Comparing slots lets F match a GROUP BY on T.F.
    if (e.kind == ExprKind::Column && e.depth == 0) {
        for (const auto& g : plan.groupBy)
            if (g->kind == ExprKind::Column && g->depth == 0 && g->slot == e.slot) return;
        throw EngineError(kNotInAggregate,
                          "the query does not include \"" + e.text +
                              "\" as part of an aggregate function or in GROUP BY");
    }
    for (const auto& a : e.args)
        if (a) checkGrouped(*a, plan);
}

// Numbers only the outputs that are not columns: Expr1000, then Expr1001. It is called before
// binding, so a parameter still has the kind Column here and keeps its name.
std::string defaultName(const Expr& e, int& unnamed) {
    if (e.kind == ExprKind::Column) return e.name;
    return "Expr" + std::to_string(1000 + unnamed++);
}

}  // namespace

// Binds against a plan without sources. Names can then only be parameters, and aggregates are
// refused because the scope does not allow them.
void Binder::bindConstant(Expr& e) {
    QueryPlan none;
    BindScope scope;
    scope.plan = &none;
    bindExpr(e, scope);
}

// Annotates the node in place after its arguments, since result types are worked out from argument
// types. Errors are thrown at the first problem, leaving the tree partly bound.
void Binder::bindExpr(Expr& e, BindScope& scope) {
    switch (e.kind) {
        case ExprKind::Literal:
            e.type = typeOfValue(e.value);
            return;
        case ExprKind::Column: {
            int depth = 0;
            // The innermost scope with a match wins, so an inner field hides an outer one of the
            // same name. Parameters are tried only when no scope has the name.
            for (BindScope* s = &scope; s; s = s->outer, ++depth) {
                QueryPlan& plan = *s->plan;
                int foundSource = -1, foundColumn = -1;
                for (size_t si = 0; si < plan.sources.size(); ++si) {
                    const Source& src = plan.sources[si];
                    // An alias hides the table's name: after FROM Orders AS O, O.Id resolves and
                    // Orders.Id does not.
                    if (!e.qualifier.empty() && !sameName(jet.codePage(), src.name, e.qualifier) &&
                        !(src.tableName.size() &&
                          sameName(jet.codePage(), src.tableName, e.qualifier) &&
                          src.name == src.tableName))
                        continue;
                    for (size_t ci = 0; ci < src.columns.size(); ++ci) {
                        if (!sameName(jet.codePage(), src.columns[ci].name, e.name)) continue;
                        // Two sources of one scope offering the same name are ambiguous; a match
                        // further out is not, as the search never gets there.
                        if (foundSource >= 0 && foundSource != int(si))
                            throw EngineError(kAmbiguousField,
                                              "the field \"" + e.name +
                                                  "\" could refer to more than one table in FROM");
                        foundSource = int(si);
                        foundColumn = int(ci);
                        break;
                    }
                }
                if (foundSource < 0) continue;
                Source& src = plan.sources[foundSource];
                // The mark goes to the plan that owns the source, even when the expression belongs
                // to a sub-query.
                src.used[foundColumn] = true;
                const ResultColumn& col = src.columns[foundColumn];
                e.depth = depth;
                e.slot = src.offset + foundColumn;
                e.type = col.type;
                e.size = col.size;
                e.attributes = col.attributes;
                e.baseTable = col.baseTable;
                // Marks the scopes from this one up to, but not including, the owner. At depth 2
                // both the inner query and the one around it become correlated.
                if (depth > 0)
                    for (BindScope* t = &scope; t && t != s; t = t->outer) t->readsOuter = true;
                return;
            }
            // A parameter: declared or given.
            std::string full = e.qualifier.empty() ? e.name : e.qualifier + "." + e.name;
            const Parameter* decl = nullptr;
            // There is no break, so the last of several matching declarations counts.
            for (const Parameter& p : declared)
                if (sameName(jet.codePage(), p.name, full)) decl = &p;
            for (const auto& [name, value] : values) {
                if (!sameName(jet.codePage(), name, full)) continue;
                // The node becomes a literal for good. Binding the same tree again would keep this
                // value, so other parameter values need a freshly parsed tree.
                e.kind = ExprKind::Literal;
                // Null is passed on unconverted, yet the node still takes the declared type.
                e.value = decl && !value.isNull() ? convertValue(value, decl->type, full) : value;
                e.type = decl ? decl->type : typeOfValue(e.value);
                return;
            }
            // Also reached by a parameter that was declared but given no value.
            throw EngineError(
                kTooFewParameters,
                "too few parameters: \"" + full +
                    "\" is no field of the tables in FROM and no parameter was given for it");
        }
        case ExprKind::Unary:
            bindExpr(*e.args[0], scope);
            e.type = unaryResultType(static_cast<UnaryOp>(e.op), e.args[0]->type);
            return;
        case ExprKind::Binary:
            bindExpr(*e.args[0], scope);
            bindExpr(*e.args[1], scope);
            e.type =
                binaryResultType(static_cast<BinaryOp>(e.op), e.args[0]->type, e.args[1]->type);
            return;
        case ExprKind::Between:
        case ExprKind::InList:
        case ExprKind::IsNull:
            for (auto& a : e.args) bindExpr(*a, scope);
            e.type = DataType::Boolean;
            return;
        case ExprKind::InSelect:
        case ExprKind::Quantified:
        case ExprKind::Exists:
        case ExprKind::Subquery: {
            for (auto& a : e.args) bindExpr(*a, scope);
            BindScope inner;
            // Passing this scope as the outer one makes its columns depth 1 for the sub-query.
            e.plan = bindSelect(*e.subquery, &scope);
            e.correlated = e.plan->correlated;
            if (e.correlated)
                for (BindScope* t = &scope; t; t = t->outer) {
                    (void)t;
                    break;
                }
            // EXISTS asks only for rows, so it may select several fields; the other forms need a
            // single value per row.
            if (e.kind != ExprKind::Exists && e.plan->columns.size() != 1)
                throw EngineError(
                    kSubqueryFields,
                    "the sub-query at position " + std::to_string(e.pos + 1) +
                        " can return more than one field; use EXISTS or select one field");
            e.type = e.kind == ExprKind::Subquery ? e.plan->columns[0].type : DataType::Boolean;
            if (e.kind == ExprKind::Subquery) e.size = e.plan->columns[0].size;
            return;
        }
        case ExprKind::CountStar:
        case ExprKind::Call: {
            std::optional<AggregateKind> agg;
            if (e.kind == ExprKind::CountStar)
                agg = AggregateKind::CountStar;
            else
                agg = findAggregate(e.name);
            if (agg) {
                if (!scope.aggregatesAllowed)
                    throw EngineError(kAggregateInWhere,
                                      "the aggregate function " + e.text +
                                          " cannot be used here (WHERE, ON or GROUP BY)");
                // Catches Sum(Max(x)), whose inner call is bound while the flag is set.
                if (scope.inAggregate)
                    throw EngineError(kAggregateInWhere,
                                      "aggregate functions cannot be nested: " + e.text);
                if (*agg != AggregateKind::CountStar && e.args.size() != 1)
                    throw EngineError(kSyntaxInExpression,
                                      "the aggregate " + e.name + " takes one argument: " + e.text);
                // Count(*) has no argument, so Long stands in as the argument type.
                DataType argType = DataType::Long;
                if (!e.args.empty()) {
                    scope.inAggregate = true;
                    bindExpr(*e.args[0], scope);
                    scope.inAggregate = false;
                    argType = e.args[0]->type;
                }
                e.aggregate = static_cast<int>(*agg);
                e.type = aggregateResultType(*agg, argType);
                if (e.type == DataType::Text) e.size = 255;
                // For an aggregate the slot numbers the plan's accumulators, not the row. It is
                // read before push_back, so the first aggregate gets 0 and the second 1.
                e.slot = static_cast<int>(scope.plan->aggregates.size());
                scope.plan->aggregates.push_back({*agg, e.args.empty() ? nullptr : e.args[0]});
                // Even without GROUP BY an aggregate groups the query, so a bare column beside it
                // is then refused by checkGrouped.
                scope.plan->grouped = true;
                return;
            }
            const FunctionInfo* fn = findFunction(e.name);
            if (!fn)
                throw EngineError(kUndefinedFunction,
                                  "undefined function \"" + e.name + "\" in expression");
            const int n = static_cast<int>(e.args.size());
            if (n < fn->minArgs || n > fn->maxArgs)
                throw EngineError(kSyntaxInExpression,
                                  "wrong number of arguments used with function \"" +
                                      std::string(fn->name) + "\" in " + e.text);
            std::vector<DataType> types;
            for (auto& a : e.args) {
                bindExpr(*a, scope);
                types.push_back(a->type);
            }
            // Only the pointer is kept, so the FunctionInfo must outlive the expression.
            e.function = fn;
            e.type = fn->resultType(types);
            return;
        }
    }
}

// Binds one SELECT and, by recursion, its UNION successors. `outer` is the scope of the enclosing
// query, or null at the top. The order of the steps matters, as several of them read what earlier
// ones left in the plan or scope.
std::shared_ptr<QueryPlan> Binder::bindSelect(const SelectStmt& select, BindScope* outer) {
    auto plan = std::make_shared<QueryPlan>();
    BindScope scope;
    scope.plan = plan.get();
    scope.outer = outer;
    FromBuilder builder{*this, *plan, scope};
    for (const FromPtr& item : select.from) plan->from.push_back(builder.build(*item));

    // Output columns, * expanded.
    int unnamed = 0;
    std::vector<ExprPtr> outputs;
    std::vector<std::string> names;
    for (const SelectItem& item : select.items) {
        if (item.star) {
            bool any = false;
            for (size_t si = 0; si < plan->sources.size(); ++si) {
                Source& src = plan->sources[si];
                if (!item.starQualifier.empty() &&
                    !sameName(jet.codePage(), src.name, item.starQualifier))
                    continue;
                any = true;
                for (size_t ci = 0; ci < src.columns.size(); ++ci) {
                    auto e = std::make_shared<Expr>();
                    e->kind = ExprKind::Column;
                    // Qualified by the source name, so equal field names in two tables do not make
                    // * ambiguous. The node is bound later with the other outputs, which marks its
                    // column as used.
                    e->qualifier = src.name;
                    e->name = src.columns[ci].name;
                    e->text = src.name + "." + e->name;
                    outputs.push_back(e);
                    names.push_back(src.columns[ci].name);
                }
            }
            // Nothing matched: a plain * means there are no sources, T.* that no source is called
            // T.
            if (!any)
                throw EngineError(item.starQualifier.empty() ? kSyntaxInSelect : kTableNotFound,
                                  item.starQualifier.empty()
                                      ? "SELECT * needs a FROM clause"
                                      : "\"" + item.starQualifier + ".*\" names no table in FROM");
            continue;
        }
        outputs.push_back(item.expr);
        names.push_back(item.alias.empty() ? defaultName(*item.expr, unnamed) : item.alias);
    }
    // Qualify names that repeat because they come from different tables ("T.F").
    std::vector<bool> repeats(outputs.size(), false);
    // Repeats are found before any name changes. For A.Id and B.Id, renaming the first at once
    // would leave the second looking unique.
    for (size_t i = 0; i < outputs.size(); ++i)
        for (size_t j = 0; j < outputs.size(); ++j)
            if (i != j && equalsIgnoreCase(names[i], names[j])) repeats[i] = true;
    for (size_t i = 0; i < outputs.size(); ++i) {
        const bool repeated = repeats[i];
        if (repeated && outputs[i]->kind == ExprKind::Column && !outputs[i]->qualifier.empty() &&
            (select.items.size() <= i || select.items[i].alias.empty()))
            names[i] = outputs[i]->qualifier + "." + outputs[i]->name;
    }

    // WHERE (no aggregates), GROUP BY, then outputs and HAVING (aggregates allowed).
    if (select.where) {
        bindExpr(*select.where, scope);
        splitConjuncts(select.where, plan->where);
    }
    for (const ExprPtr& g : select.groupBy) {
        bindExpr(*g, scope);
        plan->groupBy.push_back(g);
    }
    if (!plan->groupBy.empty()) plan->grouped = true;
    // From here on aggregates may appear: the clauses bound above must not contain them.
    scope.aggregatesAllowed = true;
    for (size_t i = 0; i < outputs.size(); ++i) {
        bindExpr(*outputs[i], scope);
        ResultColumn c;
        c.name = names[i];
        c.type = outputs[i]->type;
        // Only a column knows its field's size; a computed output gets the size for its type, with
        // 255 as the length.
        c.size = outputs[i]->kind == ExprKind::Column ? outputs[i]->size : fieldSizeOf(c.type, 255);
        c.attributes = outputs[i]->kind == ExprKind::Column ? outputs[i]->attributes : 0;
        if (outputs[i]->kind == ExprKind::Column && outputs[i]->depth == 0 &&
            !outputs[i]->baseTable.empty()) {
            c.baseTable = outputs[i]->baseTable;
            // Finds the source whose slot range holds the column: with offset 3 and 2 columns it
            // covers slots 3 and 4, and slot 4 is its column 1.
            for (const Source& s : plan->sources)
                if (outputs[i]->slot >= s.offset &&
                    outputs[i]->slot < s.offset + int(s.columns.size()))
                    c.baseColumn = s.columns[outputs[i]->slot - s.offset].baseColumn;
        }
        plan->columns.push_back(std::move(c));
    }
    plan->outputs = outputs;
    if (select.having) {
        bindExpr(*select.having, scope);
        plan->having = select.having;
        // HAVING groups the query even when it has neither GROUP BY nor an aggregate.
        plan->grouped = true;
    }
    plan->distinct = select.distinct;
    plan->top = select.top;
    plan->topPercent = select.topPercent;

    if (select.unionNext) {
        // A member gets the same outer scope, not this one, so it cannot read this SELECT's
        // tables.
        plan->unionNext = bindSelect(*select.unionNext, outer);
        plan->unionAll = select.unionAll;
        for (const QueryPlan* member = plan->unionNext.get(); member;
             member = member->unionNext.get())
            if (member->columns.size() != plan->columns.size())
                throw EngineError(
                    kUnionColumns,
                    "the SELECT statements of the UNION have different numbers of fields");
    }

    // ORDER BY: a position, an output's name, or an expression over FROM.
    for (const OrderItem& item : select.orderBy) {
        OrderKey key;
        key.descending = item.descending;
        const Expr& e = *item.expr;
        // Tested before binding, so only a number written in the statement is a position; a
        // parameter still has the kind Column. Positions count from 1: ORDER BY 2 sorts by output
        // 1.
        if (e.kind == ExprKind::Literal &&
            (e.value.kind() == Value::Kind::Long || e.value.kind() == Value::Kind::Integer)) {
            const int n =
                e.value.kind() == Value::Kind::Long ? e.value.asLong() : e.value.asInteger();
            if (n < 1 || n > int(plan->columns.size()))
                throw EngineError(kSyntaxInOrderBy, "ORDER BY " + std::to_string(n) +
                                                        " names no column of the result");
            key.output = n - 1;
        } else {
            // The first output that matches wins, by its result name or by its text as written.
            for (size_t i = 0; i < plan->columns.size() && key.output < 0; ++i) {
                if (e.kind == ExprKind::Column && e.qualifier.empty() &&
                    sameName(jet.codePage(), plan->columns[i].name, e.name))
                    key.output = int(i);
                else if (equalsIgnoreCase(outputs[i]->text, e.text) && !e.text.empty())
                    key.output = int(i);
            }
            if (key.output < 0) {
                if (select.unionNext)
                    throw EngineError(
                        kSyntaxInOrderBy,
                        "ORDER BY of a UNION must name a column of the result: " + e.text);
                if (plan->distinct)
                    throw EngineError(kDistinctOrderBy,
                                      "ORDER BY \"" + e.text +
                                          "\" conflicts with DISTINCT: order by a selected column");
                // May add accumulators or make the plan grouped, as in ORDER BY Count(*), so the
                // grouping check has to wait until after this loop.
                bindExpr(*item.expr, scope);
                key.expr = item.expr;
            }
        }
        plan->order.push_back(std::move(key));
    }

    if (plan->grouped) {
        for (const ExprPtr& o : plan->outputs) checkGrouped(*o, *plan);
        if (plan->having) checkGrouped(*plan->having, *plan);
        for (const OrderKey& k : plan->order)
            if (k.expr) checkGrouped(*k.expr, *plan);
    }
    for (const ExprPtr& w : plan->where)
        if (containsAggregate(*w))
            throw EngineError(kAggregateInWhere,
                              "an aggregate function cannot be used in WHERE: " + w->text);

    // Read only now, since any clause, ORDER BY included, may have reached into an outer query.
    plan->correlated = scope.readsOuter;
    planAccess(*plan, jet);
    return plan;
}

}  // namespace tabrook::sql

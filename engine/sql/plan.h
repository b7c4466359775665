// The bound form of a SELECT: its FROM sources with their row slots, the access path chosen for
// each table (scan or an index), the filters attached where they can first be tested, the output
// expressions, grouping, ordering and the union chain. Built by the binder and planner, run by
// the executor.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/sql/ast.h"
#include "engine/sql/expr/aggregates.h"
#include "engine/sql/result_set.h"
#include "engine/storage/table_definition.h"

namespace tabrook::sql {

// One table or derived table of FROM; its columns occupy slots offset .. offset + columns - 1.
struct Source {
    std::string name;       // alias, or the table's name
    std::string tableName;  // the stored table, empty for a derived table
    uint32_t tdefPage = 0;
    std::vector<ResultColumn> columns;
    int offset = 0;
    std::vector<bool> used;  // columns the query reads
    std::shared_ptr<QueryPlan> derived;
};

// How a table's rows are reached.
struct AccessPath {
    // Hash: the table's rows read once into a hash on one field, probed with equalKeys[0].
    enum class Kind { Scan, IndexEqual, IndexRange, IndexOrder, Hash } kind = Kind::Scan;
    // Hash: the hashed field. IndexEqual: when set, a join's probes may be served by a hash on
    // this field once they are many.
    int hashColumn = -1;
    int realIndex = -1;
    std::string indexName;
    std::vector<ExprPtr> equalKeys;  // values of the first key columns
    ExprPtr low, high;               // range on the first key column
    bool lowInclusive = true, highInclusive = true;
    std::string likePrefix;   // Like 'abc*' on a text key: the literal prefix
    bool descending = false;  // IndexOrder read backwards
};

struct FromNode {
    enum class Kind { Source, Join } kind = Kind::Source;
    int source = -1;
    AccessPath access;
    FromItem::JoinType join = FromItem::JoinType::Inner;  // Right joins are stored swapped as Left
    std::unique_ptr<FromNode> left, right;
    std::vector<ExprPtr> on;       // a join's condition: a right row matches a left row
    std::vector<ExprPtr> filters;  // tested on each row this node gives (WHERE conjuncts)
    // The filters read only this source's fields and cannot fail, so a row failing one may be
    // dropped as early as it is read (a hash of the source's rows leaves it out).
    bool filtersOwnOnly = false;
};

struct AggregateSlot {
    AggregateKind kind;
    ExprPtr argument;  // null for Count(*)
};

struct OrderKey {
    ExprPtr expr;     // evaluated per row (null when output >= 0)
    int output = -1;  // an output column
    bool descending = false;
};

struct QueryPlan {
    std::vector<Source> sources;
    int slotCount = 0;
    std::vector<std::unique_ptr<FromNode>> from;  // comma-separated items, run nested in order
    std::vector<ExprPtr> where;                   // conjuncts left for the end of a row
    bool grouped = false;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    std::vector<AggregateSlot> aggregates;
    std::vector<ExprPtr> outputs;
    std::vector<ResultColumn> columns;
    std::vector<OrderKey> order;
    bool distinct = false;
    std::optional<double> top;
    bool topPercent = false;
    std::shared_ptr<QueryPlan> unionNext;
    bool unionAll = false;
    bool correlated = false;  // reads columns of an enclosing query
};

}  // namespace tabrook::sql

// The binder: a parsed SELECT resolved against the open file's tables into a QueryPlan: names to
// row slots (3078 unknown table, 3061 unknown name, 3079 ambiguous), types of every expression,
// aggregates collected (3122, 3096), ORDER BY matched to the output, and the planner's choice of
// access path for each table (planner.h).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/sql/ast.h"
#include "engine/sql/plan.h"
#include "engine/storage/jet_file.h"

namespace tabrook::sql {

// Values for the statement's parameters, by name (case-insensitive).
using ParameterValues = std::vector<std::pair<std::string, Value>>;

struct BindScope;

struct Binder {
    JetFile& jet;
    std::vector<Parameter> declared;
    ParameterValues values;

    std::shared_ptr<QueryPlan> bindSelect(const SelectStmt& select, BindScope* outer = nullptr);
    // A stored table by name (case-insensitive in the file's sort order); 3078 when none.
    const CatalogEntry& findTable(const std::string& name) const;
    const TableDefinition& definitionOf(const CatalogEntry& entry);
    // Binds an expression over the given sources (UPDATE / DELETE use this).
    void bindExpr(Expr& e, BindScope& scope);
    // Binds an expression that reads no table (a crosstab's IN list).
    void bindConstant(Expr& e);
};

// The columns of a stored table as a query sees them.
std::vector<ResultColumn> tableColumns(const TableDefinition& def);

// Whether two names are the same in the file's text order (case-insensitive, accents count).
bool sameName(const CodePage& codePage, const std::string& a, const std::string& b);

// The conjuncts of an And tree.
void splitConjuncts(const ExprPtr& e, std::vector<ExprPtr>& out);

}  // namespace tabrook::sql

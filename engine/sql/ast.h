// The syntax tree of a Jet SQL statement as the parser builds it: names unresolved, positions
// kept for messages. The binder and executor annotate expressions in place (slots, types).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/value/value.h"

namespace tabrook::sql {

struct SelectStmt;
struct Expr;
struct QueryPlan;
using ExprPtr = std::shared_ptr<Expr>;
using SelectPtr = std::shared_ptr<SelectStmt>;

enum class ExprKind {
    Literal,     // value
    Column,      // qualifier.name (qualifier may be empty)
    Unary,       // op args[0]
    Binary,      // args[0] op args[1]
    Between,     // args[0] Between args[1] And args[2]; negated for Not Between
    InList,      // args[0] In (args[1..])
    InSelect,    // args[0] In (subquery)
    Exists,      // Exists (subquery)
    Quantified,  // args[0] op Any|Some|All (subquery)
    Subquery,    // (subquery) giving one value
    IsNull,      // args[0] Is [Not] Null
    Call,        // name(args): a function or an aggregate
    CountStar,   // Count(*)
};

struct Expr {
    ExprKind kind = ExprKind::Literal;
    size_t pos = 0;
    Value value;
    std::string qualifier, name;  // Column: table or alias, field; Call: function name
    int op = 0;                   // BinaryOp / UnaryOp as int
    bool negated = false;         // Not Between, Not In, Is Not Null
    bool all = false;             // Quantified: All (else Any / Some)
    std::vector<ExprPtr> args;
    SelectPtr subquery;
    std::string text;  // the expression as written (default column name)

    // Bound by the binder.
    int depth = 0;                   // Column: scopes outward (0 the query's own)
    int slot = -1;                   // Column: place in the row; aggregate: its accumulator
    const void* function = nullptr;  // a FunctionInfo
    int aggregate = -1;              // AggregateKind, or -1
    DataType type = DataType::Text;
    int32_t size = 0;                 // of a column read from a table: its field's size
    int32_t attributes = 0;           // of a column read from a table: its field's attributes
    std::shared_ptr<QueryPlan> plan;  // a sub-query's bound plan
    bool correlated = false;          // the sub-query reads a column of an enclosing query
    std::string baseTable;            // Column: the table it is read from, for dynasets
};

struct SelectItem {
    ExprPtr expr;               // null for * or T.*
    std::string starQualifier;  // T of T.*, empty for *
    bool star = false;
    std::string alias;
};

// One element of FROM: a table (possibly with alias), a sub-query, or a join of two elements.
struct FromItem {
    enum class Kind { Table, Subquery, Join } kind = Kind::Table;
    std::string table, alias;
    SelectPtr subquery;
    enum class JoinType { Inner, Left, Right } join = JoinType::Inner;
    std::shared_ptr<FromItem> left, right;
    ExprPtr on;
    size_t pos = 0;
};
using FromPtr = std::shared_ptr<FromItem>;

struct OrderItem {
    ExprPtr expr;
    bool descending = false;
};

struct Parameter {
    std::string name;
    DataType type = DataType::Text;
};

struct SelectStmt {
    bool distinct = false;  // DISTINCT (DISTINCTROW is accepted and means nothing more)
    std::optional<double> top;
    bool topPercent = false;
    std::vector<SelectItem> items;
    std::vector<FromPtr> from;  // comma-separated: a cross join, filtered by WHERE
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    std::vector<OrderItem> orderBy;
    std::string into;  // SELECT ... INTO table
    // UNION: the next select and whether it keeps duplicates; ORDER BY of the whole is on the
    // first.
    SelectPtr unionNext;
    bool unionAll = false;
    size_t pos = 0;
    // TRANSFORM value SELECT ... GROUP BY ... PIVOT pivot [IN (pivotIn)]: a crosstab.
    ExprPtr transform, pivot;
    std::vector<ExprPtr> pivotIn;
};

struct ColumnDef {
    std::string name;
    DataType type = DataType::Text;
    int32_t size = 0;
    bool counter = false;
    bool notNull = false;
    size_t pos = 0;
};

// CONSTRAINT name PRIMARY KEY (...) | UNIQUE (...) | FOREIGN KEY (...) REFERENCES t (...)
struct ConstraintDef {
    std::string name;
    enum class Kind { PrimaryKey, Unique, ForeignKey, NotNull } kind = Kind::PrimaryKey;
    std::vector<std::string> columns;
    std::string refTable;
    std::vector<std::string> refColumns;
};

struct InsertStmt {
    std::string table;
    std::vector<std::string> columns;
    std::vector<ExprPtr> values;  // VALUES (...)
    SelectPtr select;             // or INSERT ... SELECT
};

struct UpdateStmt {
    std::vector<FromPtr> from;                      // the table(s) being updated, joins allowed
    std::vector<std::pair<ExprPtr, ExprPtr>> sets;  // column, value
    ExprPtr where;
};

struct DeleteStmt {
    std::string target;  // DELETE T.* FROM ...: the table whose rows go (else the only table)
    std::vector<FromPtr> from;
    ExprPtr where;
};

struct CreateTableStmt {
    std::string table;
    std::vector<ColumnDef> columns;
    std::vector<ConstraintDef> constraints;  // column constraints carry the column as their field
};

struct AlterTableStmt {
    std::string table;
    enum class Action {
        AddColumn,
        DropColumn,
        AddConstraint,
        DropConstraint
    } action = Action::AddColumn;
    ColumnDef column;
    std::vector<ConstraintDef> constraints;
    std::string name;  // column or constraint dropped
};

struct CreateIndexStmt {
    std::string name, table;
    bool unique = false;
    std::vector<std::pair<std::string, bool>> columns;  // name, descending
    bool primary = false, disallowNull = false, ignoreNull = false;
};

struct DropStmt {
    bool index = false;  // DROP INDEX name ON table, else DROP TABLE name
    std::string name, table;
};

struct Statement {
    std::vector<Parameter> parameters;
    std::variant<SelectPtr, InsertStmt, UpdateStmt, DeleteStmt, CreateTableStmt, AlterTableStmt,
                 CreateIndexStmt, DropStmt>
        body;
    bool isSelect() const {
        return std::holds_alternative<SelectPtr>(body) && std::get<SelectPtr>(body)->into.empty();
    }
};

}  // namespace tabrook::sql

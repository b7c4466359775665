// The engine's error numbers for SQL statements, and the message of a syntax error pointing at
// the place it was found.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/value/value.h"

namespace tabrook::sql {

constexpr int kInvalidOperation = 3219;
constexpr int kNotSupported = 3251;
constexpr int kOtherDatabase = 3251;
constexpr int kSyntaxInExpression = 3075;
constexpr int kSyntaxInFrom = 3131;
constexpr int kSyntaxInInsert = 3134;
constexpr int kSyntaxInUpdate = 3144;
constexpr int kSyntaxInDelete = 3128;
constexpr int kSyntaxInSelect = 3141;
constexpr int kSyntaxInOrderBy = 3138;
constexpr int kSyntaxInGroupBy = 3137;
constexpr int kSyntaxInJoin = 3135;
constexpr int kSyntaxInParameters = 3132;
constexpr int kSyntaxInCreateTable = 3290;
constexpr int kSyntaxInCreateIndex = 3291;
constexpr int kSyntaxInConstraint = 3289;
constexpr int kSyntaxInAlterTable = 3293;
constexpr int kSyntaxInDrop = 3295;
constexpr int kNotAStatement = 3129;
constexpr int kSyntaxInTransform = 3130;
constexpr int kTextAfterEnd = 3142;
constexpr int kExecuteSelect = 3065;
constexpr int kTableNotFound = 3078;
constexpr int kTooFewParameters = 3061;
constexpr int kTypeMismatchInCriteria = 3464;
constexpr int kNotInAggregate = 3122;
constexpr int kTableExists = 3010;
constexpr int kAggregateInWhere = 3096;
constexpr int kAmbiguousField = 3079;
constexpr int kUnionColumns = 3307;
constexpr int kValuesCount = 3346;
constexpr int kUnknownInsertField = 3127;
constexpr int kUndefinedFunction = 3085;
constexpr int kSubqueryFields = 3306;
constexpr int kSubqueryRows = 3354;
constexpr int kReadOnly = 3027;
constexpr int kDistinctOrderBy = 3093;

// "syntax error in <clause>: <what> at position N (near "...")".
std::string syntaxMessage(int code, const std::string& what, std::string_view sql, size_t pos,
                          bool atEnd);

struct TypeName {
    DataType type;
    int32_t defaultSize;  // Text: 255; others 0
    bool counter;
};
// The Jet SQL name or synonym of a data type (TEXT, CHAR, MEMO, SHORT, LONG, COUNTER, ...).
std::optional<TypeName> typeFromName(std::string_view name);

}  // namespace tabrook::sql

// The definition statements of a database's user tables for another SQL dialect: tables with
// their fields, primary keys, indexes and relationships, every name quoted for the dialect.
#pragma once

#include <ostream>
#include <string>

#include "engine/dao/dao.h"

namespace tabrook::cli {

enum class SqlDialect { Sqlite, Postgres, Jet };

// "sqlite", "postgres" or "jet"; UsageError otherwise.
SqlDialect sqlDialectNamed(const std::string& name);

// Writes CREATE TABLE and CREATE INDEX statements (and, for PostgreSQL and Jet, the foreign keys
// as ALTER TABLE statements after all tables), each ending in ";" on a line of its own.
// `onlyTable` restricts the output to one table when not empty.
void writeSchemaSql(std::ostream& out, Database& db, SqlDialect dialect, const std::string& onlyTable);

}  // namespace tabrook::cli

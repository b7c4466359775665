// The record viewer's query: every field of the table, ordered by one field when one is chosen,
// names between brackets; and opening it as a dynaset.
#pragma once

#include <string>

#include "engine/dao/dao.h"

namespace tabrook {

// "SELECT * FROM [T] " plus "ORDER BY [F] " when `orderField` is not empty. A name holding "]"
// cannot stand between brackets and is refused (3125) before any SQL is built.
std::string ViewerQuery(const std::string& tableName, const std::string& orderField);

Recordset OpenViewerRecordset(Database& db, const std::string& tableName,
                              const std::string& orderField);

}  // namespace tabrook

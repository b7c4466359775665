// Dropping a column from a stored table. The rows are not rewritten: the column's descriptor and
// name leave the definition, its number, fixed bytes and var slot stay reserved (max columns and
// the variable count are not lowered), so old rows read as before and new rows write it as Null.
// A long-value column's map rows and pages are freed with it.
#pragma once

#include <string>

#include "engine/storage/jet_file.h"

namespace tabrook {

constexpr int kFieldInIndex = 3280;

// Drops column `column` of table `table` in one change. Errors, raised before anything is
// written: 3265 no such table or column, 3033 an engine table, 3303 a column a relationship
// uses, 3280 a column an index uses, 3264 the table's last column.
void dropColumn(JetFile& file, const std::string& table, const std::string& column);

}  // namespace tabrook

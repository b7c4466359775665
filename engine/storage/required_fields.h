// Required fields: the columns that must hold a value, as the Required property of each column in
// the table's property blob (MSysObjects.LvProp) says. Read with the table's definition, checked
// before a row is written, written by the structure changes that set it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/jet_file.h"
#include "engine/value/value.h"

namespace tabrook {

constexpr int kFieldRequired = 3314;

// Sets `required` on the columns of `def` whose Required property is yes. A table without a
// property blob, or with one that does not read, has no required columns.
void loadRequiredFields(JetFile& file, TableDefinition& def);

// Throws 3314 naming the column.
[[noreturn]] void refuseNullInRequired(const TableDefinition& def, size_t column);

// 3314 naming the first required column that holds Null in `values` (a whole row of `def`).
inline void checkRequiredFields(const TableDefinition& def, const std::vector<Value>& values) {
    for (size_t i = 0; i < def.columns.size() && i < values.size(); ++i)
        if (def.columns[i].required && values[i].isNull()) refuseNullInRequired(def, i);
}

// Rewrites the property blob of the table on `tdefPage` (whose definition is `def`) so that each
// named column's Required is as given (nothing written when nothing changes). A table without a
// blob gets one listing all its columns.
// Runs in the open transaction; the caller makes it part of a structure change.
void writeRequiredFields(JetFile& file, const TableDefinition& def,
                         const std::vector<std::pair<std::string, bool>>& settings);

// Sets the Required property of a stored field in a structure change of its own (or of the open
// transaction). Making it required is refused with 3314 while a row holds Null there; 3265 for no
// such table or field.
void setFieldRequired(JetFile& file, const std::string& table, const std::string& field,
                      bool required);

}  // namespace tabrook

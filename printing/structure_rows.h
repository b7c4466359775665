// The rows of the table structure reports: the table-name line, the field and index heading
// lines and one row per field or index, at four columns plus an offset. Each cell is printed
// under its own trap, so a property that fails to read leaves the rest of the row.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/dao/dao.h"

namespace tabrook {

// The four columns of a report's rows: name, type or fields, size or unique, attributes or primary.
using StructureColumns = std::array<int16_t, 4>;

void PrintTableNameLine(const std::string& section, int16_t column, Currency line,
                        const TableDef& table);
void PrintFieldHeadings(const std::string& section, const StructureColumns& columns, int16_t offset,
                        Currency line);
void PrintIndexHeadings(const std::string& section, const StructureColumns& columns, int16_t offset,
                        Currency line);
void PrintFieldRow(const std::string& section, const StructureColumns& columns, int16_t offset,
                   Currency line, const Field& field);
void PrintIndexRow(const std::string& section, const StructureColumns& columns, int16_t offset,
                   Currency line, const Index& index);

}  // namespace tabrook

// Structure changes at the storage level: creating a table (its definition, usage-map page,
// catalog row and permission rows), dropping one (its pages freed, its rows deleted) and
// appending a column. Each runs through JetFile::change, so it is one transaction of its own or
// part of the open one, and every error it can foresee is raised before anything is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/jet_file.h"
#include "engine/storage/table_definition_writer.h"

namespace tabrook {

constexpr int kNoFieldsDefined = 3264;
constexpr int kTableExists = 3010;
constexpr int kInvalidObjectName = 3125;
constexpr int kRecordTooLarge = 3047;
constexpr int kNoPermission = 3033;
constexpr int kInRelationship = 3303;

// Refuses (3125) a table name of more than 64 characters, with a leading blank, a control
// character or one of . ! ` [ ].
void checkTableName(const std::string& name);

// The catalog entry of table `name` (compared as the file's text order compares), or null.
const CatalogEntry* findTable(const JetFile& file, const std::string& name);

// Creates table `name` with `columns` in that order and returns its tdef page. Errors: 3125 bad
// name, 3010 an object of that name exists, 3264 no columns, the column errors of
// newColumnDefinition, 3047 when the fixed area and the variable-column overhead exceed a page.
uint32_t createTable(JetFile& file, const std::string& name, const std::vector<ColumnSpec>& columns);

// Drops table `name`: deletes its catalog and permission rows and frees its definition, data,
// long-value and index pages and its usage-map pages no other table uses. Errors: 3265 no such
// table, 3033 an engine table, 3303 a table in a relationship (relationships are not dropped).
void dropTable(JetFile& file, const std::string& name);

// Appends a column to table `name`; existing rows are left alone and read it as Null. Errors:
// 3265, 3033 as dropTable, the column errors of newColumnDefinition, 3047 as createTable.
void addColumn(JetFile& file, const std::string& name, const ColumnSpec& spec);

}  // namespace tabrook

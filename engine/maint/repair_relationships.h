// Repair's last step over the repaired file: an enforced relationship that the kept rows break
// (rows it points to were lost, or its MSysRelationships rows were damaged into names that do
// not exist) is made again without enforcement, or dropped when it cannot be.
#pragma once

#include <vector>

#include "engine/maint/copy_tables.h"
#include "engine/storage/jet_file.h"

namespace tabrook {

// Relaxes every broken enforced relationship of `file` (open for writing) and notes it in the
// report of the table holding its foreign key, or in a report of MSysRelationships when that
// table was not kept. The file's relationships check clean afterwards.
void relaxBrokenRelationships(JetFile& file, std::vector<TableCopyReport>& reports);

}  // namespace tabrook

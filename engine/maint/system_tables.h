// The definitions of the four engine tables every Jet 3 file holds (MSysObjects, MSysACEs,
// MSysQueries, MSysRelationships) as the original engine lays them out in a new file: their
// columns, indexes, and the pages of their usage maps and index roots.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/storage/file_header.h"
#include "engine/storage/table_definition.h"

namespace tabrook {

// Where the engine tables' structures live in a new file.
namespace freshlayout {
constexpr uint32_t kObjectsTdef = 2, kAcesTdef = 3, kQueriesTdef = 4, kRelationshipsTdef = 5;
constexpr uint32_t kObjectsMaps = 6;          // owned, free space, then the long-value maps
constexpr uint32_t kObjectsOverflowMaps = 7;  // the last long-value map that did not fit page 6
constexpr uint32_t kObjectsIndex0Map = 8, kObjectsIndex0Root = 9;
constexpr uint32_t kObjectsIndex1Map = 10, kObjectsIndex1Root = 11;
constexpr uint32_t kSharedMaps = 12;          // MSysACEs, MSysQueries and MSysRelationships
constexpr uint32_t kAcesRoot = 13, kQueriesRoot = 14, kRelationshipsRoot = 15;  // 15, 16, 17
constexpr uint32_t kPageCount = 18;           // pages 0..17; the first rows go on later pages
}  // namespace freshlayout

// A map row on a fresh map page and the pages it marks (index roots).
struct FreshMapRow {
    uint32_t pointer = 0;
    std::vector<uint32_t> pages;
};

struct FreshSystemTables {
    std::vector<TableDefinition> tables;  // MSysObjects, MSysACEs, MSysQueries, MSysRelationships
    std::vector<FreshMapRow> mapRows;     // every map row, in page and slot order
};

FreshSystemTables freshSystemTables(const FileHeader& header);

}  // namespace tabrook

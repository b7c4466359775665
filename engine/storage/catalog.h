// The catalog: the rows of MSysObjects (tdef on page 2), naming every table, query, relationship
// and container of the database.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/code_page.h"
#include "engine/storage/pager.h"

namespace tabrook {

constexpr uint32_t kCatalogTdefPage = 2;
constexpr int32_t kTablesContainerId = 0x0F000001;

namespace objecttype {
constexpr int16_t Table = 1;
constexpr int16_t Container = 3;
constexpr int16_t Query = 5;
constexpr int16_t Relationship = 8;
}  // namespace objecttype

struct CatalogEntry {
    int32_t id = 0;
    int32_t parentId = 0;
    std::string name;     // UTF-8
    std::string rawName;  // as stored, in the file's code page
    int16_t type = 0;
    int32_t flags = 0;
    double dateCreate = 0;
    double dateUpdate = 0;
    RowId row;  // the MSysObjects row, as of the catalog's last reading

    bool isTable() const { return type == objecttype::Table && parentId == kTablesContainerId; }
    uint32_t tdefPage() const { return static_cast<uint32_t>(id) & 0x00FFFFFF; }
    // Engine-owned (0x80000000) or application-made (0x2) system object.
    bool isSystem() const { return (static_cast<uint32_t>(flags) & 0x80000002u) != 0; }
};

std::vector<CatalogEntry> readCatalog(Pager& pager, const CodePage& codePage);

}  // namespace tabrook

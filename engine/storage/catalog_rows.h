// Rows of the engine tables MSysObjects and MSysACEs as the structure writers add, find and
// delete them: values set by column name, everything else Null. Runs inside a transaction; the
// rows go through JetFile::catalogStore.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/jet_file.h"
#include "engine/value/value.h"

namespace tabrook {

constexpr int32_t kDatabasesContainerId = 0x0F000002;
constexpr int32_t kRelationshipsContainerId = 0x0F000003;
constexpr uint32_t kCatalogObjectFlagsSystem = 0x80000000u;

// One object of MSysObjects, the columns the engine fills in.
struct CatalogRow {
    int32_t id = 0;
    int32_t parentId = 0;
    std::string name;  // UTF-8
    int16_t type = 0;
    DateTime dateCreate;
    DateTime dateUpdate;
    std::vector<uint8_t> owner;
    int32_t flags = 0;
};

// One permission row of MSysACEs.
struct AceRow {
    int32_t objectId = 0;
    std::vector<uint8_t> sid;
    int32_t acm = 0;
    bool inheritable = false;
    bool operator==(const AceRow&) const = default;
};

// The local time now, to the second, as stored in DateCreate and DateUpdate.
DateTime currentDateTime();

// A row for `def` with the named columns set and every other column Null (Booleans False).
// A name the table lacks is damage.
std::vector<Value> rowByColumnName(const TableDefinition& def,
                                   const std::vector<std::pair<std::string, Value>>& values);

// The tdef page of the engine table `name` ("MSysACEs", ...), from the catalog; damage if absent.
uint32_t engineTablePage(JetFile& file, const std::string& name);

void insertCatalogRow(JetFile& file, const CatalogRow& row);
// The MSysObjects rows of the object with this Id and parent (one, unless the file is odd).
std::vector<RowId> findCatalogRows(JetFile& file, int32_t id, int32_t parentId);
// Stores `when` as the row's DateUpdate.
void setCatalogDateUpdate(JetFile& file, RowId row, DateTime when);

void insertAceRow(JetFile& file, const AceRow& row);
// Every MSysACEs row in scan order.
std::vector<std::pair<RowId, AceRow>> readAceRows(JetFile& file);

// Whether two object names are the same name: equal under the file's text order (case and
// accents aside); a name the code page cannot hold equals only itself.
bool sameObjectName(const CodePage& codePage, const std::string& a, const std::string& b);

// The names of the relationships in MSysRelationships with table `table` on either side.
std::vector<std::string> relationshipsOf(JetFile& file, const std::string& table);

// Deletes rows of an engine table through its catalog store.
void deleteEngineRows(JetFile& file, uint32_t tdefPage, const std::string& table, const std::vector<RowId>& rows);

}  // namespace tabrook

// Catalog and permission rows: values by column name, scans that decode the columns needed.
#include "engine/storage/catalog_rows.h"

#include <algorithm>
#include <ctime>

#include "engine/storage/damage.h"
#include "engine/storage/row_decoder.h"
#include "engine/storage/table_scan.h"
#include "engine/storage/text_sort.h"
#include "engine/value/date_time.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

const char* const kCatalogTable = "MSysObjects";
const char* const kAcesTable = "MSysACEs";

size_t columnAt(const TableDefinition& def, const std::string& name) {
    for (size_t i = 0; i < def.columns.size(); ++i)
        if (def.columns[i].name == name) return i;
    raiseDamage({def.name, def.tdefPage}, "the engine table has no column " + name);
}

int32_t longOr(const Value& value, int32_t fallback) {
    return value.kind() == Value::Kind::Long ? value.asLong() : fallback;
}

// Calls `visit(id, definition, decoder)` for every live row of the table on `tdefPage`.
template <typename F>
void scanRows(JetFile& file, uint32_t tdefPage, const std::string& name, F&& visit) {
    const TableDefinition& def = file.tableDefinition(tdefPage, name);
    RowDecoder decoder(def, file.codePage(), file.pager());
    for (RowId id : listTableRows(file.pager(), def)) {
        PageRef holder;
        uint32_t page = 0;
        const auto bytes = fetchTableRow(file.pager(), def, id, holder, page);
        decoder.load(bytes, page);
        visit(id, def, decoder);
    }
}

}  // namespace

DateTime currentDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    DateParts parts;
    parts.year = local.tm_year + 1900;
    parts.month = local.tm_mon + 1;
    parts.day = local.tm_mday;
    parts.hour = local.tm_hour;
    parts.minute = local.tm_min;
    parts.second = std::min(local.tm_sec, 59);  // a leap second counts as :59
    return dateTimeOf(parts);
}

std::vector<Value> rowByColumnName(const TableDefinition& def,
                                   const std::vector<std::pair<std::string, Value>>& values) {
    std::vector<Value> row(def.columns.size());
    for (size_t i = 0; i < def.columns.size(); ++i)
        if (def.columns[i].type == DataType::Boolean) row[i] = Value::boolean(false);
    for (const auto& [name, value] : values) row[columnAt(def, name)] = value;
    return row;
}

uint32_t engineTablePage(JetFile& file, const std::string& name) {
    if (name == kCatalogTable) return kCatalogTdefPage;
    for (const CatalogEntry& entry : file.catalog())
        if (entry.isTable() && entry.name == name) return entry.tdefPage();
    raiseDamage({name, -1}, "the catalog does not list the engine table " + name);
}

void insertCatalogRow(JetFile& file, const CatalogRow& row) {
    const TableDefinition& def = file.tableDefinition(kCatalogTdefPage, kCatalogTable);
    std::vector<Value> values = rowByColumnName(def, {
                                                         {"Id", Value::longInt(row.id)},
                                                         {"ParentId", Value::longInt(row.parentId)},
                                                         {"Name", Value::text(row.name)},
                                                         {"Type", Value::integer(row.type)},
                                                         {"DateCreate", Value::date(row.dateCreate)},
                                                         {"DateUpdate", Value::date(row.dateUpdate)},
                                                         {"Owner", Value::binary(row.owner)},
                                                         {"Flags", Value::longInt(row.flags)},
                                                     });
    file.catalogStore(kCatalogTdefPage, kCatalogTable).insert(std::move(values));
}

std::vector<RowId> findCatalogRows(JetFile& file, int32_t id, int32_t parentId) {
    std::vector<RowId> found;
    scanRows(file, kCatalogTdefPage, kCatalogTable, [&](RowId row, const TableDefinition& def, const RowDecoder& decoder) {
        if (longOr(decoder.value(columnAt(def, "Id")), 0) == id &&
            longOr(decoder.value(columnAt(def, "ParentId")), 0) == parentId)
            found.push_back(row);
    });
    return found;
}

void setCatalogDateUpdate(JetFile& file, RowId row, DateTime when) {
    TableStore& store = file.catalogStore(kCatalogTdefPage, kCatalogTable);
    std::vector<Value> values = store.read(row);
    values[columnAt(file.tableDefinition(kCatalogTdefPage, kCatalogTable), "DateUpdate")] = Value::date(when);
    store.update(row, std::move(values));
}

void insertAceRow(JetFile& file, const AceRow& row) {
    const uint32_t page = engineTablePage(file, kAcesTable);
    const TableDefinition& def = file.tableDefinition(page, kAcesTable);
    std::vector<Value> values = rowByColumnName(def, {
                                                         {"ObjectId", Value::longInt(row.objectId)},
                                                         {"SID", Value::binary(row.sid)},
                                                         {"ACM", Value::longInt(row.acm)},
                                                         {"FInheritable", Value::boolean(row.inheritable)},
                                                     });
    file.catalogStore(page, kAcesTable).insert(std::move(values));
}

std::vector<std::pair<RowId, AceRow>> readAceRows(JetFile& file) {
    std::vector<std::pair<RowId, AceRow>> rows;
    scanRows(file, engineTablePage(file, kAcesTable), kAcesTable,
             [&](RowId id, const TableDefinition& def, const RowDecoder& decoder) {
                 AceRow row;
                 row.objectId = longOr(decoder.value(columnAt(def, "ObjectId")), 0);
                 const Value sid = decoder.value(columnAt(def, "SID"));
                 if (sid.kind() == Value::Kind::Binary) row.sid = sid.asBinary();
                 row.acm = longOr(decoder.value(columnAt(def, "ACM")), 0);
                 const Value inheritable = decoder.value(columnAt(def, "FInheritable"));
                 row.inheritable = inheritable.kind() == Value::Kind::Boolean && inheritable.asBoolean();
                 rows.emplace_back(id, std::move(row));
             });
    return rows;
}

bool sameObjectName(const CodePage& codePage, const std::string& a, const std::string& b) {
    try {
        return textSortKey(codePage.encode(a)) == textSortKey(codePage.encode(b));
    } catch (const EngineError&) {
        return a == b;
    }
}

std::vector<std::string> relationshipsOf(JetFile& file, const std::string& table) {
    const char* const relationships = "MSysRelationships";
    std::vector<std::string> names;
    auto textOf = [](const Value& value) { return value.kind() == Value::Kind::Text ? value.asText() : std::string(); };
    scanRows(file, engineTablePage(file, relationships), relationships,
             [&](RowId, const TableDefinition& def, const RowDecoder& decoder) {
                 const std::string from = textOf(decoder.value(columnAt(def, "szObject")));
                 const std::string to = textOf(decoder.value(columnAt(def, "szReferencedObject")));
                 if (sameObjectName(file.codePage(), from, table) || sameObjectName(file.codePage(), to, table))
                     names.push_back(textOf(decoder.value(columnAt(def, "szRelationship"))));
             });
    return names;
}

void deleteEngineRows(JetFile& file, uint32_t tdefPage, const std::string& table, const std::vector<RowId>& rows) {
    TableStore& store = file.catalogStore(tdefPage, table);
    for (RowId row : rows) store.remove(row);
}

}  // namespace tabrook

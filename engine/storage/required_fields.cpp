// Required fields: reading and writing the Required property through the table's catalog row.
#include "engine/storage/required_fields.h"

#include <algorithm>

#include "engine/storage/catalog_rows.h"
#include "engine/storage/property_blob.h"
#include "engine/storage/row_decoder.h"
#include "engine/storage/table_scan.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

// Keeps the Required setting of table columns in the LvProp property blob of the table's catalog
// row. Loading finds the catalog entry by definition page, decodes that row and copies the setting
// of each column into the definition. Writing parses the blob, changes only the settings that
// differ and stores the row again. The entry point for a single field first looks for Nulls in the
// stored rows, then runs the writer inside a structure change.
const char* const kRequired = "Required";
const char* const kCatalog = "MSysObjects";

// Gives null for the catalog's own page, so loadRequiredFields on the catalog stops before it asks
// for the catalog definition again. System tables and pages not listed yet give null too.
const CatalogEntry* catalogEntryOf(const JetFile& file, uint32_t tdefPage) {
    if (tdefPage == kCatalogTdefPage) return nullptr;
    for (const CatalogEntry& entry : file.catalog())
        if (entry.isTable() && entry.tdefPage() == tdefPage &&
            (uint32_t(entry.flags) & kCatalogObjectFlagsSystem) == 0)
            return &entry;
    return nullptr;
}

// The type must match as well as the name, because the callers treat the column's value as Binary.
// -1 means the catalog has no such column.
int lvPropColumn(const TableDefinition& catalog) {
    for (size_t i = 0; i < catalog.columns.size(); ++i)
        if (catalog.columns[i].name == "LvProp" && catalog.columns[i].type == DataType::LongBinary)
            return int(i);
    return -1;
}

}  // namespace

void refuseNullInRequired(const TableDefinition& def, size_t column) {
    throw EngineError(kFieldRequired, "the field \"" + def.name + "." + def.columns[column].name +
                                          "\" is required: it cannot hold Null");
}

void loadRequiredFields(JetFile& file, TableDefinition& def) {
    const CatalogEntry* entry = catalogEntryOf(file, def.tdefPage);
    if (!entry) return;
    try {
        const TableDefinition& catalog = file.tableDefinition(kCatalogTdefPage, kCatalog);
        const int column = lvPropColumn(catalog);
        if (column < 0) return;
        // The decoder keeps only a view of the row, so holder has to stay in scope until the last
        // value is read.
        PageRef holder;
        uint32_t page = 0;
        const auto row = fetchTableRow(file.pager(), catalog, entry->row, holder, page);
        RowDecoder decoder(catalog, file.codePage(), file.pager());
        decoder.load(row, page);
        // The entry's row position is trusted only if the row found there carries the entry's Id;
        // otherwise another table's properties would be applied to def.
        const Value id = decoder.value(0);
        if (catalog.columns[0].name != "Id" || id.kind() != Value::Kind::Long ||
            id.asLong() != entry->id)
            return;
        const Value lvProp = decoder.value(size_t(column));
        if (lvProp.kind() != Value::Kind::Binary) return;
        const PropertyBlob blob = PropertyBlob::parse(lvProp.asBinary());
        // The blob is searched by the name's code page bytes. A column with no Required property
        // counts as optional.
        for (ColumnDefinition& c : def.columns)
            c.required =
                blob.columnBoolean(file.codePage().encode(c.name), kRequired).value_or(false);
    } catch (const EngineError&) {
        // A property blob that does not read leaves every column optional; check reports it.
        for (ColumnDefinition& c : def.columns) c.required = false;
    }
}

void writeRequiredFields(JetFile& file, const TableDefinition& def,
                         const std::vector<std::pair<std::string, bool>>& settings) {
    // Inside a structure change the catalog may not list the table yet: its Id is its tdef page.
    const CatalogEntry* entry = catalogEntryOf(file, def.tdefPage);
    const int32_t id = entry ? entry->id : int32_t(def.tdefPage);
    TableStore& store = file.catalogStore(kCatalogTdefPage, kCatalog);
    const int column = lvPropColumn(file.tableDefinition(kCatalogTdefPage, kCatalog));
    // Loading treats a missing LvProp column as nothing required, but here it is an error, since
    // the setting could not be stored.
    if (column < 0) throw EngineError(err::InvalidArgument, "the catalog has no LvProp column");
    // When no catalog row matches the id, the loop does not run and nothing is written.
    for (RowId row : findCatalogRows(file, id, kTablesContainerId)) {
        std::vector<Value> values = store.read(row);
        const bool stored = values[column].kind() == Value::Kind::Binary;
        PropertyBlob blob = PropertyBlob::empty();
        try {
            if (stored) blob = PropertyBlob::parse(values[column].asBinary());
        } catch (const EngineError&) {
            // A blob that does not read makes no field required; only setting one needs it.
            if (std::none_of(settings.begin(), settings.end(),
                             [](const auto& s) { return s.second; }))
                continue;
            throw;
        }
        if (!stored)  // a new blob lists every column in order, as the tables of other writers do
            for (const ColumnDefinition& c : def.columns)
                blob.setColumnBoolean(file.codePage().encode(c.name), kRequired, false);
        // Filling a new blob with false does not count as a change: for a table without a blob,
        // settings of {A, false} write nothing, while {A, true} stores a blob listing all columns.
        bool changed = false;
        for (const auto& [name, required] : settings) {
            const std::string raw = file.codePage().encode(name);
            if (blob.columnBoolean(raw, kRequired).value_or(false) == required) continue;
            blob.setColumnBoolean(raw, kRequired, required);
            changed = true;
        }
        if (!changed) continue;
        values[column] = Value::binary(blob.bytes());
        store.update(row, std::move(values));
    }
}

void setFieldRequired(JetFile& file, const std::string& table, const std::string& field,
                      bool required) {
    file.checkWritable();
    const CatalogEntry* entry = nullptr;
    for (const CatalogEntry& e : file.catalog())
        if (e.isTable() && sameObjectName(file.codePage(), e.name, table)) entry = &e;
    if (!entry) throw EngineError(err::ItemNotFound, "there is no table \"" + table + "\"");
    const TableDefinition& def = file.tableDefinition(entry->tdefPage(), entry->name);
    size_t index = def.columns.size();
    for (size_t i = 0; i < def.columns.size(); ++i)
        if (sameObjectName(file.codePage(), def.columns[i].name, field)) index = i;
    if (index == def.columns.size())
        throw EngineError(err::ItemNotFound,
                          "table \"" + def.name + "\" has no field \"" + field + "\"");
    // The stored spelling is used from here on, because sameObjectName may accept a field name
    // whose bytes differ from those in the blob.
    const std::string name = def.columns[index].name;
    if (def.columns[index].required == required) return;
    // Only turning the setting on needs the scan. It runs before the structure change begins, so a
    // refusal leaves nothing to undo.
    if (required) {
        RowDecoder decoder(def, file.codePage(), file.pager());
        forEachTableRow(
            file.pager(), def, [&](RowId, std::span<const uint8_t> bytes, uint32_t page) {
                decoder.load(bytes, page);
                if (decoder.value(index).isNull())
                    throw EngineError(
                        kFieldRequired,
                        "the field \"" + def.name + "." + name +
                            "\" cannot be made required: some of its rows hold Null there");
            });
    }
    // def is a reference obtained from the file, so the change works from a copy that does not
    // depend on it.
    const TableDefinition copy = def;
    file.changeStructure([&] { writeRequiredFields(file, copy, {{name, required}}); });
}

}  // namespace tabrook

// readCatalog: a scan of MSysObjects, picking the columns the engine needs by name.
#include "engine/storage/catalog.h"

#include "engine/storage/damage.h"
#include "engine/storage/row_decoder.h"
#include "engine/storage/table_definition.h"
#include "engine/storage/table_scan.h"

namespace tabrook {
namespace {

// The column's position; a column of another type is damage (its values would be misread).
int columnIndex(const TableDefinition& def, const char* name, DataType type, bool required) {
    // Names are compared exactly, including case, and the first match decides.
    for (size_t i = 0; i < def.columns.size(); ++i) {
        if (def.columns[i].name != name) continue;
        if (def.columns[i].type != type)
            raiseDamage({"MSysObjects", kCatalogTdefPage}, std::string("the catalog's column ") + name +
                                                               " is not of type " + dataTypeName(type));
        return static_cast<int>(i);
    }
    // Only a missing column depends on `required`; a wrong type is reported for optional columns
    // too. The -1 must be tested before it is used as an index.
    if (required) raiseDamage({"MSysObjects", kCatalogTdefPage}, std::string("the catalog has no column ") + name);
    return -1;
}

// Null, text and the other kinds without a case give the fallback instead of an error. A date
// becomes its day count, whose fraction survives only if T is a floating-point type.
template <typename T>
T numberOr(const Value& value, T fallback) {
    switch (value.kind()) {
        case Value::Kind::Long: return static_cast<T>(value.asLong());
        case Value::Kind::Integer: return static_cast<T>(value.asInteger());
        case Value::Kind::Byte: return static_cast<T>(value.asByte());
        case Value::Kind::Date: return static_cast<T>(value.asDate().days);
        case Value::Kind::Double: return static_cast<T>(value.asDouble());
        default: return fallback;
    }
}

}  // namespace

// Finds the columns once by name, then decodes every listed row through those positions. Rows of
// all object types are returned, so picking out tables or queries is left to the caller.
std::vector<CatalogEntry> readCatalog(Pager& pager, const CodePage& codePage) {
    const TableDefinition def = readTableDefinition(pager, kCatalogTdefPage, codePage, "MSysObjects");
    const int id = columnIndex(def, "Id", DataType::Long, true);
    const int parentId = columnIndex(def, "ParentId", DataType::Long, true);
    const int name = columnIndex(def, "Name", DataType::Text, true);
    const int type = columnIndex(def, "Type", DataType::Integer, true);
    // The last three columns may be absent; their fields then keep the zeros CatalogEntry starts
    // with.
    const int flags = columnIndex(def, "Flags", DataType::Long, false);
    const int dateCreate = columnIndex(def, "DateCreate", DataType::Date, false);
    const int dateUpdate = columnIndex(def, "DateUpdate", DataType::Date, false);

    std::vector<CatalogEntry> entries;
    // One decoder serves all rows, so the values of a row must be taken before the next load.
    RowDecoder decoder(def, codePage, pager);
    for (RowId rowId : listTableRows(pager, def)) {
        PageRef holder;
        uint32_t page = 0;
        const auto bytes = fetchTableRow(pager, def, rowId, holder, page);
        decoder.load(bytes, page);  // separate statements: `page` is set by fetchTableRow
        CatalogEntry entry;
        entry.row = rowId;
        entry.id = numberOr<int32_t>(decoder.value(id), 0);
        entry.parentId = numberOr<int32_t>(decoder.value(parentId), 0);
        const Value nameValue = decoder.value(name);
        // A name that is not text, such as Null, leaves both name fields empty, but the entry is
        // still added.
        if (nameValue.kind() == Value::Kind::Text) {
            entry.name = nameValue.asText();
            // Encoded back from the decoded name, not copied from the row's bytes.
            entry.rawName = codePage.encode(entry.name);
        }
        entry.type = numberOr<int16_t>(decoder.value(type), 0);
        // An index of -1 means the column does not exist and must not reach the decoder.
        if (flags >= 0) entry.flags = numberOr<int32_t>(decoder.value(flags), 0);
        if (dateCreate >= 0) entry.dateCreate = numberOr<double>(decoder.value(dateCreate), 0);
        if (dateUpdate >= 0) entry.dateUpdate = numberOr<double>(decoder.value(dateUpdate), 0);
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace tabrook

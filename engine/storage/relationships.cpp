// Relationships: MSysRelationships rows grouped by name, matched to their catalog rows and to
// the logical indexes of the two tables.
#include "engine/storage/relationships.h"

#include <algorithm>

#include "engine/storage/catalog_rows.h"
#include "engine/storage/row_decoder.h"
#include "engine/storage/table_catalog_writer.h"
#include "engine/storage/table_scan.h"

namespace tabrook {
namespace {

// Rebuilds relationships from the rows of MSysRelationships without writing anything. Rows with
// the same name are folded into one Relationship, its field pairs are put in order, and then the
// catalog id and the index numbers on both sides are filled in. The foreign side's index is found
// by name, and its number in turn leads to the referenced side's index. Creating and dropping a
// relationship both start from this list.
const char* const kRelationshipsTable = "MSysRelationships";

// A Null or a value of another kind reads as an empty string here, and as 0 in longOf, so an odd
// cell does not stop the whole list from being read.
std::string textOf(const Value& value) { return value.kind() == Value::Kind::Text ? value.asText() : std::string(); }
int32_t longOf(const Value& value) { return value.kind() == Value::Kind::Long ? value.asLong() : 0; }

// The number of the logical index of `side` named `name` (the foreign-key side) or pointing at
// the other table's index `otherIndex` (the referenced side); -1 when none.
int32_t logicalIndexOf(const TableDefinition& def, uint8_t side, const std::string& name, uint32_t otherTable,
                       int32_t otherIndex) {
    for (const LogicalIndexDefinition& logical : def.logicalIndexes) {
        if (logical.kind != 2 || logical.relationshipSide != side) continue;
        // The foreign side carries the relationship's name, compared exactly. The referenced
        // side's name is generated, so it can be recognised only by its link back to the foreign
        // table and index number.
        if (side == 2 && logical.name == name) return static_cast<int32_t>(logical.number);
        if (side == 1 && logical.otherTable == otherTable && logical.otherIndex == otherIndex)
            return static_cast<int32_t>(logical.number);
    }
    return -1;
}

void findIndexes(JetFile& file, Relationship& r) {
    const CatalogEntry* foreign = findTable(file, r.foreignTable);
    const CatalogEntry* referenced = findTable(file, r.table);
    // The relationship stays in the list even if one of its tables is gone; only its index numbers
    // are not looked up.
    if (!foreign || !referenced) return;
    const TableDefinition& foreignDef = file.tableDefinition(foreign->tdefPage(), foreign->name);
    r.foreignIndex = logicalIndexOf(foreignDef, 2, r.name, 0, 0);
    // Without the foreign index number there is nothing to match the referenced side's otherIndex
    // against.
    if (r.foreignIndex < 0) return;
    const TableDefinition& referencedDef = file.tableDefinition(referenced->tdefPage(), referenced->name);
    r.referencedIndex = logicalIndexOf(referencedDef, 1, "", foreign->tdefPage(), r.foreignIndex);
}

}  // namespace

std::vector<Relationship> readRelationships(JetFile& file) {
    const CatalogEntry* table = nullptr;
    for (const CatalogEntry& entry : file.catalog())
        if (entry.isTable() && entry.name == kRelationshipsTable) table = &entry;
    if (!table) return {};
    const TableDefinition& def = file.tableDefinition(table->tdefPage(), kRelationshipsTable);
    auto column = [&](const char* name) -> int {
        for (size_t i = 0; i < def.columns.size(); ++i)
            if (def.columns[i].name == name) return static_cast<int>(i);
        return -1;
    };
    const int nameAt = column("szRelationship"), grbitAt = column("grbit"), positionAt = column("icolumn"),
              objectAt = column("szObject"), columnAt = column("szColumn"),
              referencedAt = column("szReferencedObject"), referencedColumnAt = column("szReferencedColumn");
    // One missing column makes the minimum -1. ccolumn is not among those required, since the
    // number of fields follows from the rows themselves.
    if (std::min({nameAt, grbitAt, positionAt, objectAt, columnAt, referencedAt, referencedColumnAt}) < 0)
        raiseDamage({kRelationshipsTable, table->tdefPage()}, "MSysRelationships lacks one of its columns");

    std::vector<Relationship> list;
    // Runs parallel to list: pairs[i] holds the fields of list[i] with their icolumn values, so an
    // element must be added to both at the same time.
    std::vector<std::vector<std::pair<int32_t, RelationshipField>>> pairs;
    RowDecoder decoder(def, file.codePage(), file.pager());
    for (RowId id : listTableRows(file.pager(), def)) {
        PageRef holder;
        uint32_t page = 0;
        decoder.load(fetchTableRow(file.pager(), def, id, holder, page), page);
        const std::string name = textOf(decoder.value(nameAt));
        auto it = std::find_if(list.begin(), list.end(), [&](const Relationship& r) { return r.name == name; });
        // The first row met for a name supplies the attributes and both table names; later rows of
        // that name add only their field pair.
        if (it == list.end()) {
            Relationship r;
            r.name = name;
            r.attributes = longOf(decoder.value(grbitAt));
            r.foreignTable = textOf(decoder.value(objectAt));
            r.table = textOf(decoder.value(referencedAt));
            list.push_back(std::move(r));
            pairs.emplace_back();
            it = list.end() - 1;
        }
        pairs[it - list.begin()].push_back(
            {longOf(decoder.value(positionAt)),
             {textOf(decoder.value(referencedColumnAt)), textOf(decoder.value(columnAt))}});
    }
    for (size_t i = 0; i < list.size(); ++i) {
        // The table scan need not deliver rows in field order: rows met with icolumn 1 and then 0
        // end up as 0, 1. Rows with equal positions keep the order in which they were met.
        std::stable_sort(pairs[i].begin(), pairs[i].end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [position, field] : pairs[i]) list[i].fields.push_back(std::move(field));
        for (const CatalogEntry& entry : file.catalog())
            if (entry.type == objecttype::Relationship && entry.parentId == kRelationshipsContainerId &&
                sameObjectName(file.codePage(), entry.name, list[i].name))
                list[i].catalogId = entry.id;
        findIndexes(file, list[i]);
    }
    return list;
}

}  // namespace tabrook

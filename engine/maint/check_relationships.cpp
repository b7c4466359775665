// checkRelationships: the MSysRelationships rows grouped by relationship (fields in icolumn
// order); for each enforced one the referenced keys are collected, then the foreign rows checked.
// Keys compare by their text form, texts without regard to case, as the engine compares them.
#include "engine/maint/check_relationships.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "engine/maint/copy_tables.h"
#include "engine/value/engine_error.h"
#include "engine/value/text_form.h"

namespace tabrook {
namespace {

// The bit of grbit that marks a relationship as unenforced. Such a relationship is skipped before
// its tables are looked up, so even a missing table is no problem there.
constexpr int32_t kNotEnforced = 0x2;

// One relationship, gathered from several rows, one per key field. Each row sets the names and
// flags again, so the last row read decides them. The map keeps the pairs in icolumn order, and a
// second row with the same icolumn replaces the first.
struct Relationship {
    std::string name, table, referencedTable;
    int32_t flags = 0;
    std::map<int32_t, std::pair<std::string, std::string>> columns;  // icolumn -> (field, referenced field)
};

bool sameName(const std::string& a, const std::string& b) {
    // This form of std::equal also compares lengths, so a prefix is no match. The casts matter
    // because std::tolower is undefined for negative char values.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y)); });
}

int columnIndex(const TableDefinition& def, const std::string& name) {
    for (size_t i = 0; i < def.columns.size(); ++i)
        if (sameName(def.columns[i].name, name)) return int(i);
    // Callers must test for -1 before using the result as an index into a row.
    return -1;
}

std::string textAt(const TableDefinition& def, const std::vector<Value>& row, const char* name) {
    const int i = columnIndex(def, name);
    return i >= 0 && row[i].kind() == Value::Kind::Text ? row[i].asText() : std::string();
}

int32_t longAt(const TableDefinition& def, const std::vector<Value>& row, const char* name) {
    const int i = columnIndex(def, name);
    // A missing column, a Null or another kind of value counts as 0; for grbit that means the
    // relationship is treated as enforced.
    return i >= 0 && row[i].kind() == Value::Kind::Long ? row[i].asLong() : 0;
}

const CatalogEntry* tableNamed(JetFile& file, const std::string& name) {
    for (const CatalogEntry& entry : file.catalog())
        if (entry.isTable() && sameName(entry.name, name)) return &entry;
    return nullptr;
}

// The key of `row` in `columns`; nullopt when a key field is Null.
std::optional<std::string> keyOf(const std::vector<Value>& row, const std::vector<int>& columns) {
    std::string key;
    for (int c : columns) {
        if (row[c].isNull()) return std::nullopt;
        std::string text = textOf(row[c]);
        if (row[c].kind() == Value::Kind::Text)
            std::transform(text.begin(), text.end(), text.begin(), [](char ch) { return char(std::tolower(uint8_t(ch))); });
        // The separator after each field keeps keys of several fields apart: ("ab", "c") and ("a",
        // "bc") would both read "abc" without it.
        key += text;
        key += '\x1F';
    }
    return key;
}

}  // namespace

std::vector<RelationshipProblem> relationshipProblems(JetFile& file) {
    std::vector<RelationshipProblem> problems;
    const CatalogEntry* store = tableNamed(file, "MSysRelationships");
    if (!store) return problems;
    // In Strict mode a failure throws instead of adding a note, so this list only satisfies the
    // parameter of readTableRows.
    std::vector<std::string> notes;
    std::map<std::string, Relationship> relationships;
    try {
        const TableDefinition def = file.tableDefinition(store->tdefPage(), store->name);
        for (const std::vector<Value>& row : readTableRows(file, def, CopyMode::Strict, notes)) {
            // The first row of a name creates the entry and later rows add their fields to it.
            // Grouping is by the exact text of szRelationship, case included.
            Relationship& r = relationships[textAt(def, row, "szRelationship")];
            r.name = textAt(def, row, "szRelationship");
            r.table = textAt(def, row, "szObject");
            r.referencedTable = textAt(def, row, "szReferencedObject");
            r.flags = longAt(def, row, "grbit");
            r.columns[longAt(def, row, "icolumn")] = {textAt(def, row, "szColumn"), textAt(def, row, "szReferencedColumn")};
        }
    } catch (const EngineError&) {
        // Groups gathered before the error are dropped too, since a relationship with only some of
        // its fields would give false problems.
        return problems;  // the consistency walk reports a damaged MSysRelationships
    }
    for (const auto& [relationName, r] : relationships) {
        if (r.flags & kNotEnforced) continue;
        const std::string& name = relationName;  // clang 14 lambdas cannot capture a binding
        auto report = [&](std::string text) { problems.push_back({name, std::move(text)}); };
        const CatalogEntry* foreign = tableNamed(file, r.table);
        const CatalogEntry* referenced = tableNamed(file, r.referencedTable);
        if (!foreign || !referenced) {
            // When both tables are missing, only the foreign one is named.
            report("table \"" + (foreign ? r.referencedTable : r.table) + "\" does not exist");
            continue;
        }
        try {
            const TableDefinition foreignDef = file.tableDefinition(foreign->tdefPage(), foreign->name);
            const TableDefinition referencedDef = file.tableDefinition(referenced->tdefPage(), referenced->name);
            std::vector<int> foreignColumns, referencedColumns;
            // The loop runs to the end so that each pair with a missing field gets its own line.
            // No row is read afterwards, because keyOf would index the row with -1.
            bool fieldsExist = true;
            for (const auto& [i, fields] : r.columns) {
                foreignColumns.push_back(columnIndex(foreignDef, fields.first));
                referencedColumns.push_back(columnIndex(referencedDef, fields.second));
                if (foreignColumns.back() < 0 || referencedColumns.back() < 0) {
                    report("field \"" + (foreignColumns.back() < 0 ? fields.first : fields.second) + "\" does not exist");
                    fieldsExist = false;
                }
            }
            if (!fieldsExist) continue;
            // Referenced rows with a Null in the key are left out, as no foreign key can match
            // them.
            std::set<std::string> keys;
            for (const std::vector<Value>& row : readTableRows(file, referencedDef, CopyMode::Strict, notes))
                if (auto key = keyOf(row, referencedColumns)) keys.insert(*key);
            size_t orphans = 0;
            for (const std::vector<Value>& row : readTableRows(file, foreignDef, CopyMode::Strict, notes)) {
                const auto key = keyOf(row, foreignColumns);
                // A Null in a single key field is enough to exempt the row, even when the other
                // fields are filled.
                if (!key || keys.count(*key)) continue;
                // The first ten orphans get a line each and the rest are counted: 13 orphans give
                // ten lines and then "3 more rows". Each line shows only the first key field.
                // There is always a first one, because a relationship exists here only through a
                // row that also set a column.
                if (++orphans <= 10)
                    report("a row of table \"" + foreign->name + "\" has " + textOf(row[foreignColumns.front()]) +
                           " in field \"" + r.columns.begin()->second.first + "\", which table \"" +
                           referenced->name + "\" does not hold");
            }
            if (orphans > 10)
                report(std::to_string(orphans - 10) + " more rows of table \"" + foreign->name +
                       "\" refer to rows that do not exist");
        } catch (const EngineError&) {
            // unreadable tables are reported by the consistency walk
        }
    }
    return problems;
}

std::vector<std::string> checkRelationships(JetFile& file) {
    std::vector<std::string> lines;
    for (const RelationshipProblem& problem : relationshipProblems(file))
        lines.push_back("relationship \"" + problem.relationship + "\": " + problem.text);
    return lines;
}

}  // namespace tabrook

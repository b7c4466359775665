// tabrook-cli schema: tables with their fields and indexes, and the database's relationships;
// or, with --sql, their definition statements for another dialect (tools/schema_ddl.h).
#include <map>

#include "engine/dao/dao.h"
#include "engine/value/text_form.h"
#include "tools/cli.h"
#include "tools/schema_ddl.h"

namespace tabrook::cli {
namespace {

// Prints a database's structure as tab-separated text, or hands it to writeSchemaSql when a
// dialect is given. For the text form, runSchema prints the chosen tables through printTable and
// then the relationships. Those come from the rows of MSysRelationships, which printRelationships
// first gathers into one Relationship for each name and then prints. The two constants are the
// bits of grbit that are shown as cascades.
constexpr int32_t kCascadeUpdates = 0x100;
constexpr int32_t kCascadeDeletes = 0x1000;

void printTable(std::ostream& out, const TableDef& table) {
    out << "table " << table.Name() << "\n";
    Fields fields = table.Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        Field field = fields[i];
        out << "  field " << field.Name() << "\t" << typeName(field.Type()) << "\tsize " << field.Size()
            << "\tattributes " << field.Attributes() << (field.Required() ? "\trequired" : "") << "\n";
    }
    Indexes indexes = table.Indexes();
    for (int i = 0; i < indexes.Count(); ++i) {
        Index index = indexes[i];
        out << "  index " << index.Name() << "\t" << index.Fields();
        if (index.Primary()) out << "\tprimary";
        if (index.Unique()) out << "\tunique";
        if (index.Foreign()) out << "\tforeign";
        if (index.IgnoreNulls()) out << "\tignore-nulls";
        if (index.Required()) out << "\trequired";
        out << "\n";
    }
}

// One relationship gathered from several rows, one for each pair of columns.
struct Relationship {
    int32_t grbit = 0;
    std::string table, referencedTable;
    std::map<int32_t, std::pair<std::string, std::string>> columns;  // position -> (column, referenced)
};

std::string textValue(const Field& field) {
    Value value = field.GetValue();
    return value.isNull() ? std::string() : textOf(value);
}

// Null, or a value of another kind than Long, counts as 0.
int32_t longValue(const Field& field) {
    Value value = field.GetValue();
    return value.kind() == Value::Kind::Long ? value.asLong() : 0;
}

void printRelationships(std::ostream& out, Database& db, const std::string& onlyTable) {
    TableDefs defs = db.TableDefs();
    bool present = false;
    for (int i = 0; i < defs.Count() && !present; ++i) present = defs[i].Name() == "MSysRelationships";
    // A database without this table prints no relationships, rather than failing when the
    // recordset is opened.
    if (!present) return;
    Recordset rs = db.OpenRecordset("MSysRelationships", dbOpenSnapshot);
    Fields f = rs.Fields();
    std::map<std::string, Relationship> relationships;
    for (; !rs.Eof(); rs.MoveNext()) {
        // The first row of a relationship creates its entry and later rows find it again. They set
        // the table names and flags anew and add their own column pair.
        Relationship& r = relationships[textValue(f["szRelationship"])];
        r.grbit = longValue(f["grbit"]);
        r.table = textValue(f["szObject"]);
        r.referencedTable = textValue(f["szReferencedObject"]);
        // The map sorts by position, so rows read in the order 1, 0 are still printed as 0, 1.
        r.columns[longValue(f["icolumn"])] = {textValue(f["szColumn"]), textValue(f["szReferencedColumn"])};
    }
    rs.Close();
    for (const auto& [name, r] : relationships) {
        // A relationship is shown when the chosen table stands on either side of it. The
        // comparison is exact, including case.
        if (!onlyTable.empty() && r.table != onlyTable && r.referencedTable != onlyTable) continue;
        std::string from, to;
        for (const auto& [position, pair] : r.columns) {
            // Both lists grow together, so columns keep their partners: the pairs (A, X) and (B,
            // Y) print as T(A;B) -> U(X;Y).
            if (!from.empty()) from += ";", to += ";";
            from += pair.first;
            to += pair.second;
        }
        out << "relationship " << name << "\t" << r.table << "(" << from << ") -> " << r.referencedTable << "(" << to
            << ")";
        // The bits are tested separately; a grbit of 0x1100 prints both cascades.
        if (r.grbit & kCascadeUpdates) out << "\tcascade-updates";
        if (r.grbit & kCascadeDeletes) out << "\tcascade-deletes";
        out << "\n";
    }
}

}  // namespace

int runSchema(const Args& args, std::ostream& out) {
    ParsedArgs parsed = parseArgs(args, {"--system", "--sql="}, 1, 2);
    Database db = DBEngine::instance().OpenDatabase(parsed.positional[0], true, true);
    TableDefs defs = db.TableDefs();
    const std::string only = parsed.positional.size() > 1 ? parsed.positional[1] : std::string();
    if (const std::string dialect = parsed.value("--sql"); !dialect.empty()) {
        if (!only.empty()) defs[only];  // 3265 for an unknown table
        writeSchemaSql(out, db, sqlDialectNamed(dialect), only);
        db.Close();
        return 0;
    }
    if (!only.empty()) {
        // A table named on the command line is printed even if it is a system table, with no need
        // for --system.
        printTable(out, defs[only]);
    } else {
        for (int i = 0; i < defs.Count(); ++i) {
            TableDef table = defs[i];
            if (table.IsSystem() && !parsed.has("--system")) continue;
            printTable(out, table);
        }
    }
    // Passes the name as the table definition has it, not as typed, because printRelationships
    // compares names exactly. An empty name means no filter.
    printRelationships(out, db, only.empty() ? only : defs[only].Name());
    db.Close();
    return 0;
}

}  // namespace tabrook::cli

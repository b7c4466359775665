// Database::Execute: action statements through the SQL engine, SELECT ... INTO and the
// definition statements (CREATE / ALTER / DROP) through the object API's own operations. Each
// statement changes everything it says or, when it fails, nothing it could undo.
#include <algorithm>

#include "engine/dao/dao_state.h"
#include "engine/sql/lexer.h"
#include "engine/sql/row_inserter.h"
#include "engine/sql/select_rows.h"
#include "engine/sql/sql_engine.h"
#include "engine/sql/syntax_errors.h"

namespace tabrook {
namespace {

using namespace sql;

// Runs one SQL statement against an open database. Execute parses the text, refuses a plain SELECT
// and then chooses by the kind of statement: data changes go to runDataChange, while definition
// statements are turned by the helpers here into unsaved Field, Index and Relation objects, which
// are then appended through the same collections a caller of the object API uses. Building those
// objects first lets many errors surface before the file is touched. SELECT ... INTO joins both
// ways: it makes its table through the object API and fills it with a RowInserter.
constexpr int kNoSuchTable = 3376;
// Raised when ADD COLUMN ... PRIMARY KEY meets a table that already has rows.
constexpr int kRequired = 3058;

// Translates the collection's "item not found" into the SQL error for a missing table; other
// errors pass through unchanged, so a file problem is not reported as a missing table.
TableDef existingTable(Database& db, const std::string& name) {
    try {
        return db.TableDefs()[name];
    } catch (const EngineError& e) {
        if (e.number != err::ItemNotFound) throw;
        throw EngineError(kTableNotFound, "cannot find the table \"" + name + "\"");
    }
}

// Looks the table up only to see whether the lookup throws. Just ItemNotFound counts as absent;
// any other error goes on to the caller instead of being read as "free to create".
bool tableExists(Database& db, const std::string& name) {
    try {
        db.TableDefs()[name];
        return true;
    } catch (const EngineError& e) {
        if (e.number != err::ItemNotFound) throw;
        return false;
    }
}

// Builds the text form Index::SetFields takes, with + marking an ascending field: columns A and B
// give "+A;+B". Constraints carry no direction here, so + is the only sign written.
std::string indexFieldText(const std::vector<std::string>& columns) {
    std::string text;
    for (const std::string& c : columns) text += (text.empty() ? "+" : ";+") + c;
    return text;
}

// CreateField already sets the fixed or variable bit from the type. A counter replaces the whole
// attribute value, so Fixed has to be given again beside AutoIncrement.
Field newField(const TableDef& table, const ColumnDef& c) {
    Field f = table.CreateField(c.name, static_cast<int>(c.type), c.size);
    if (c.counter) f.SetAttributes(fieldattr::Fixed | fieldattr::AutoIncrement);
    return f;
}

// Builds an index that is not yet attached to the table; the caller appends it. The unnamed
// counter is shared across one statement and goes up only for a nameless constraint that is not a
// primary key: from 0 the names run Index_1, Index_2, while a nameless primary key is called
// PrimaryKey and uses no number.
Index newIndex(const TableDef& table, const ConstraintDef& c, int& unnamed) {
    std::string name = c.name;
    if (name.empty())
        name = c.kind == ConstraintDef::Kind::PrimaryKey ? "PrimaryKey"
                                                         : "Index_" + std::to_string(++unnamed);
    Index index = table.CreateIndex(name);
    index.SetFields(indexFieldText(c.columns));
    if (c.kind == ConstraintDef::Kind::PrimaryKey)
        index.SetPrimary(true);
    else
        index.SetUnique(true);
    return index;
}

// Builds a relation without storing it. A nameless constraint takes the referenced table's name
// followed by the foreign table's, so Orders referencing Customers gives CustomersOrders.
Relation newRelation(Database& db, const std::string& table, const ConstraintDef& c) {
    std::string name = c.name.empty() ? c.refTable + table : c.name;
    Relation relation = db.CreateRelation(name, c.refTable, table, 0);
    std::vector<std::string> referenced = c.refColumns;
    // With no columns after REFERENCES, the primary key's fields are taken in index order, which
    // decides the pairing below: the first constraint column goes with the first key field.
    if (referenced.empty()) {  // the referenced table's primary key
        TableDef ref = existingTable(db, c.refTable);
        for (int i = 0; i < ref.Indexes().Count(); ++i)
            if (ref.Indexes()[i].Primary())
                for (const IndexField& f : ref.Indexes()[i].FieldList())
                    referenced.push_back(f.name);
    }
    // The loop below indexes both lists with one counter, so the lengths must agree first. A
    // referenced table without a primary key also ends here, since its list stays empty: 0 against
    // at least one column.
    if (referenced.size() != c.columns.size())
        throw EngineError(kSyntaxInConstraint, "REFERENCES " + c.refTable +
                                                   " needs as many fields as the constraint names");
    for (size_t i = 0; i < referenced.size(); ++i)
        relation.Fields().Append(relation.CreateField(referenced[i], c.columns[i]));
    return relation;
}

// NOT NULL on a column makes its field Required.
Field newField(const TableDef& table, const ColumnDef& c, const std::vector<ConstraintDef>& constraints) {
    Field f = newField(table, c);
    // Only the first column of a NOT NULL constraint is compared, without regard to case;
    // constraints for other columns of the statement are passed over.
    for (const ConstraintDef& k : constraints)
        if (k.kind == ConstraintDef::Kind::NotNull && equalsIgnoreCase(k.columns[0], c.name)) f.SetRequired(true);
    return f;
}

// The relations are built before the table is stored, so an unknown referenced table or a wrong
// number of fields fails with nothing to undo. They are appended only after the table, one by one,
// and a failure there is undone by hand in the catch block.
void createTable(Database& db, const CreateTableStmt& st) {
    if (tableExists(db, st.table))
        throw EngineError(kTableExists, "table \"" + st.table + "\" already exists");
    TableDef table = db.CreateTableDef(st.table);
    // Each field is checked as it is appended to the unsaved table, duplicates of earlier columns
    // included, and nothing is written yet.
    for (const ColumnDef& c : st.columns) table.Fields().Append(newField(table, c, st.constraints));
    int unnamed = 0;
    for (const ConstraintDef& c : st.constraints)
        if (c.kind == ConstraintDef::Kind::PrimaryKey || c.kind == ConstraintDef::Kind::Unique)
            table.Indexes().Append(newIndex(table, c, unnamed));
    std::vector<Relation> relations;
    for (const ConstraintDef& c : st.constraints)
        if (c.kind == ConstraintDef::Kind::ForeignKey)
            relations.push_back(newRelation(db, st.table, c));
    db.TableDefs().Append(table);
    try {
        for (const Relation& r : relations) db.Relations().Append(r);
    } catch (...) {
        try {
            // Relations is read afresh on every call, so deleting one moves the later ones down.
            // Counting from the end keeps the positions still to be visited valid. The relations
            // are removed before the table that holds their foreign key.
            for (int i = db.Relations().Count() - 1; i >= 0; --i)
                if (equalsIgnoreCase(db.Relations()[i].ForeignTable(), st.table))
                    db.Relations().Delete(db.Relations()[i].Name());
            db.TableDefs().Delete(st.table);
        } catch (...) {  // the first error is the one to report
        }
        // The inner handler has ended by now, so this rethrows the error that stopped the
        // relations, not one from the cleanup.
        throw;
    }
}

void alterTable(Database& db, const AlterTableStmt& st) {
    TableDef table = existingTable(db, st.table);
    // Numbering of nameless indexes starts after the existing ones: a table with two indexes gets
    // Index_3 next.
    int unnamed = table.Indexes().Count();
    switch (st.action) {
        case AlterTableStmt::Action::AddColumn: {
            // This has to come before the field is appended, because appending to a stored table
            // writes at once. An empty table passes, as it has no row that would hold Null in the
            // key.
            for (const ConstraintDef& c : st.constraints)
                if (c.kind == ConstraintDef::Kind::PrimaryKey && table.RecordCount() > 0)
                    throw EngineError(
                        kRequired,
                        "a new field of table \"" + st.table +
                            "\" cannot be its primary key: its rows would hold Null there");
            table.Fields().Append(newField(table, st.column, st.constraints));
            // NOT NULL needs no branch here: newField has already made the field Required from the
            // same constraint list.
            for (const ConstraintDef& c : st.constraints) {
                if (c.kind == ConstraintDef::Kind::PrimaryKey ||
                    c.kind == ConstraintDef::Kind::Unique)
                    table.Indexes().Append(newIndex(table, c, unnamed));
                else if (c.kind == ConstraintDef::Kind::ForeignKey)
                    db.Relations().Append(newRelation(db, table.Name(), c));
            }
            return;
        }
        case AlterTableStmt::Action::DropColumn:
            table.Fields().Delete(st.name);
            return;
        case AlterTableStmt::Action::AddConstraint:
            for (const ConstraintDef& c : st.constraints) {
                if (c.kind == ConstraintDef::Kind::ForeignKey)
                    db.Relations().Append(newRelation(db, table.Name(), c));
                else
                    table.Indexes().Append(newIndex(table, c, unnamed));
            }
            return;
        case AlterTableStmt::Action::DropConstraint: {
            // Indexes are searched before relations. An index that serves a foreign key is
            // skipped, so its name falls through to the relation search, where deleting the
            // relation removes its indexes too. Each loop returns straight after a deletion, since
            // the positions have changed by then.
            for (int i = 0; i < table.Indexes().Count(); ++i)
                if (equalsIgnoreCase(table.Indexes()[i].Name(), st.name) &&
                    !table.Indexes()[i].Foreign()) {
                    table.Indexes().Delete(table.Indexes()[i].Name());
                    return;
                }
            Relations relations = db.Relations();
            for (int i = 0; i < relations.Count(); ++i)
                if (equalsIgnoreCase(relations[i].Name(), st.name)) {
                    relations.Delete(relations[i].Name());
                    return;
                }
            throw EngineError(err::ItemNotFound,
                              "table \"" + st.table + "\" has no constraint \"" + st.name + "\"");
        }
    }
}

void createIndex(Database& db, const CreateIndexStmt& st) {
    TableDef table = existingTable(db, st.table);
    Index index = table.CreateIndex(st.name);
    std::vector<IndexField> fields;
    // The parser's flag and IndexField agree on the sense, true meaning descending; the stored
    // definition keeps the opposite, ascending, and is negated when it is read back.
    for (const auto& [name, descending] : st.columns) fields.push_back({name, descending});
    index.SetFieldList(fields);
    index.SetUnique(st.unique);
    if (st.primary) index.SetPrimary(true);
    if (st.disallowNull) index.SetRequired(true);
    if (st.ignoreNull) index.SetIgnoreNulls(true);
    // Append comes last, once all properties are set, because it is what adds the index to the
    // stored table.
    table.Indexes().Append(index);
}

// The two forms report a missing table differently: DROP INDEX gives the table-not-found error of
// existingTable, DROP TABLE gives 3376. Dropping a table also goes through the collection's check
// for open recordsets.
void drop(Database& db, const DropStmt& st) {
    if (st.index) {
        existingTable(db, st.table).Indexes().Delete(st.name);
        return;
    }
    if (!tableExists(db, st.name))
        throw EngineError(kNoSuchTable, "table \"" + st.name + "\" does not exist");
    db.TableDefs().Delete(st.name);
}

// Gives the type and size of the new field for a result column. Text and Binary are held to 1 to
// 255: an unknown size of 0 becomes 255, 300 becomes 255 and 50 stays 50. Other types return size
// 0, and CreateField works out their real size.
DataType storedType(const ResultColumn& c, int32_t& size) {
    size = 0;
    switch (c.type) {
        case DataType::Text:
            size = std::clamp<int32_t>(c.size > 0 ? c.size : 255, 1, 255);
            return DataType::Text;
        case DataType::Binary:
            size = std::clamp<int32_t>(c.size > 0 ? c.size : 255, 1, 255);
            return DataType::Binary;
        default:
            return c.type;
    }
}

// SELECT ... INTO: the query is bound first (its errors leave no table behind), then the table is
// made from its columns and each row written as the query gives it, all in one change: outside a
// transaction a failure rolls the new table back with its rows; inside one the table is deleted.
int64_t selectInto(Database& db, const std::shared_ptr<DatabaseState>& state,
                   const Statement& statement, const ParameterValues& parameters) {
    const SelectStmt& select = *std::get<SelectPtr>(statement.body);
    if (tableExists(db, select.into))
        throw EngineError(kTableExists, "table \"" + select.into + "\" already exists");
    // The parsed statement is const, so the target is cleared on a copy; SelectRows then sees an
    // ordinary query.
    SelectStmt query = select;
    query.into.clear();
    JetFile& jet = state->jet();
    SelectRows rows(jet, query, statement.parameters, parameters);
    // Read before the change begins, so that it tells whether the caller had a transaction open
    // and not whether the change itself runs in one.
    const bool outer = jet.inTransaction();
    int64_t written = 0;
    jet.change([&] {
        TableDef table = db.CreateTableDef(select.into);
        for (const ResultColumn& c : rows.columns()) {
            int32_t size = 0;
            const DataType type = storedType(c, size);
            table.Fields().Append(table.CreateField(c.name, static_cast<int>(type), size));
        }
        db.TableDefs().Append(table);
        try {
            const CatalogEntry* entry = nullptr;
            // The entry exists in the catalog only after the Append above. At most this one table
            // matches, as the name was found to be free at the start.
            for (const CatalogEntry& e : jet.catalog())
                if (e.isTable() && equalsIgnoreCase(e.name, select.into)) entry = &e;
            // Result column i goes into field i, because the fields were appended in the order of
            // the result columns: three columns give 0, 1, 2.
            std::vector<int> columns;
            for (size_t i = 0; i < rows.columns().size(); ++i) columns.push_back(int(i));
            RowInserter inserter(jet, *entry, std::move(columns), false);
            rows.forEach([&](Row& row) { inserter.insert(row); }, false);
            written = inserter.count();
        } catch (...) {
            if (outer) {
                try {
                    db.TableDefs().Delete(select.into);
                } catch (...) {  // the first error is the one to report
                }
            }
            // The error must leave the lambda, since that is how change learns that it failed and
            // has to roll back.
            throw;
        }
    });
    return written;
}

}  // namespace

void Database::Execute(const std::string& text, int options) {
    Execute(text, QueryParameters{}, options);
}

// Parsing and the SELECT check come before the count is reset, so a text refused there leaves the
// previous RecordsAffected. A statement that fails later leaves 0, because the new count is
// assigned only when the visit returns.
void Database::Execute(const std::string& text, const QueryParameters& parameters,
                       int /*options*/) {
    DatabaseState& s = state();
    JetFile& jet = s.jet();
    const Statement statement = parse(text);
    if (statement.isSelect())
        throw EngineError(kExecuteSelect,
                          "a SELECT query cannot be executed; open it as a recordset instead");
    s.recordsAffected = 0;
    jet.checkWritable();
    // Holds references to Execute's arguments and locals, so it must not outlive the call.
    // std::visit needs an overload for every alternative of the statement body; a new kind of
    // statement does not compile until it has one here.
    struct Visitor {
        Database& db;
        const std::shared_ptr<DatabaseState>& state;
        const Statement& statement;
        const ParameterValues& parameters;
        int64_t operator()(const SelectPtr&) {
            return selectInto(db, state, statement, parameters);
        }
        int64_t operator()(const InsertStmt&) {
            return runDataChange(state->jet(), statement, parameters);
        }
        int64_t operator()(const UpdateStmt&) {
            return runDataChange(state->jet(), statement, parameters);
        }
        int64_t operator()(const DeleteStmt&) {
            return runDataChange(state->jet(), statement, parameters);
        }
        // Definition statements return nothing; the comma expression runs them and then yields 0
        // as their count of affected records.
        int64_t operator()(const CreateTableStmt& st) { return createTable(db, st), 0; }
        int64_t operator()(const AlterTableStmt& st) { return alterTable(db, st), 0; }
        int64_t operator()(const CreateIndexStmt& st) { return createIndex(db, st), 0; }
        int64_t operator()(const DropStmt& st) { return drop(db, st), 0; }
    };
    s.recordsAffected = std::visit(Visitor{*this, s_, statement, parameters}, statement.body);
}

int64_t Database::RecordsAffected() const {
    return state().recordsAffected;
}

std::string Database::ExplainQuery(const std::string& text) {
    return explainSelect(state().jet(), parse(text));
}

}  // namespace tabrook

// INSERT, UPDATE and DELETE. An INSERT writes each row as its query gives it; an UPDATE or DELETE
// finds the rows to change first, then changes them in one step of the file's transaction (an
// UPDATE of one scanned table changes each row where the scan stands);
// inside a transaction the caller opened, a statement that fails half-way undoes the changes it
// made itself, so each statement is atomic.
#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "engine/sql/executor.h"
#include "engine/sql/lexer.h"
#include "engine/sql/row_inserter.h"
#include "engine/sql/select_rows.h"
#include "engine/sql/sql_engine.h"
#include "engine/sql/syntax_errors.h"
#include "engine/sql/undo_log.h"
#include "engine/storage/catalog_rows.h"
#include "engine/storage/table_store.h"
#include "engine/value/engine_error.h"

namespace tabrook::sql {

DateTime statementTime();

namespace {

template <typename F>
void atomically(JetFile& jet, UndoLog& log, F&& step) {
    const bool outer = jet.inTransaction();
    jet.change([&] {
        try {
            step();
        } catch (...) {
            if (outer) {
                try {
                    log.undo(jet);
                } catch (...) {  // the first error is the one to report
                }
            }
            throw;
        }
    });
}

int columnNamed(const TableDefinition& def, const std::string& name, const CodePage& codePage) {
    for (size_t i = 0; i < def.columns.size(); ++i)
        if (sameName(codePage, def.columns[i].name, name)) return int(i);
    return -1;
}

// INSERT ... VALUES and INSERT ... SELECT: each row is converted and written as the query gives
// it. A query that reads the target table has all its rows read first (into the spilling row
// store), so that it sees the table as it was before the statement.
int64_t runInsert(JetFile& jet, const InsertStmt& st, const Statement& statement,
                  const ParameterValues& parameters) {
    Binder binder{jet, statement.parameters, parameters};
    const CatalogEntry entry = binder.findTable(st.table);
    const TableDefinition& def = binder.definitionOf(entry);
    std::vector<int> columns;
    if (st.columns.empty()) {
        for (size_t i = 0; i < def.columns.size(); ++i) columns.push_back(int(i));
    } else {
        for (const std::string& name : st.columns) {
            const int c = columnNamed(def, name, jet.codePage());
            if (c < 0)
                throw EngineError(kUnknownInsertField, "INSERT INTO names the unknown field \"" +
                                                           name + "\" of table \"" + entry.name +
                                                           "\"");
            columns.push_back(c);
        }
    }
    SelectStmt values;
    if (!st.select) {
        if (st.values.size() != columns.size())
            throw EngineError(kValuesCount, "INSERT INTO gives " +
                                                std::to_string(st.values.size()) + " values for " +
                                                std::to_string(columns.size()) +
                                                " destination fields");
        for (const ExprPtr& v : st.values) values.items.push_back({v, "", false, ""});
    }
    SelectRows rows(jet, st.select ? *st.select : values, statement.parameters, parameters);
    if (st.select && rows.columns().size() != columns.size())
        throw EngineError(kValuesCount, "the SELECT gives " +
                                            std::to_string(rows.columns().size()) + " fields for " +
                                            std::to_string(columns.size()) + " destination fields");
    const bool readAllFirst = rows.reads(entry.tdefPage());
    const bool outer = jet.inTransaction();
    RowInserter inserter(jet, entry, std::move(columns), outer);
    jet.change([&] {
        try {
            rows.forEach([&](Row& row) { inserter.insert(row); }, readAllFirst);
        } catch (...) {
            if (outer) {
                try {
                    inserter.undo();
                } catch (...) {  // the first error is the one to report
                }
            }
            throw;
        }
    });
    return inserter.count();
}

// DELETE's rows: those of `from` passing `where`, with the row id of the source that
// `targetName` names (or the only source).
struct Targets {
    std::string table;
    uint32_t tdefPage = 0;
    std::vector<RowId> ids;
};

Targets findTargets(JetFile& jet, const Statement& statement, const ParameterValues& parameters,
                    const std::vector<FromPtr>& from, const ExprPtr& where,
                    const std::string& targetName) {
    Binder binder{jet, statement.parameters, parameters};
    SelectStmt select;
    select.from = from;
    select.where = where;
    auto plan = binder.bindSelect(select);
    int source = 0;
    if (plan->grouped)
        throw EngineError(kAggregateInWhere,
                          "an aggregate function cannot be used in this statement");
    if (!targetName.empty()) {
        source = -1;
        for (size_t k = 0; k < plan->sources.size(); ++k)
            if (sameName(jet.codePage(), plan->sources[k].name, targetName)) source = int(k);
        if (source < 0)
            throw EngineError(kTableNotFound,
                              "DELETE names \"" + targetName + ".*\", which is not in FROM");
    } else if (plan->sources.size() != 1) {
        throw EngineError(kSyntaxInDelete, "name the table to delete from: DELETE T.* FROM ...");
    }
    const Source& src = plan->sources.at(source);
    if (src.tableName.empty()) throw EngineError(kReadOnly, "a sub-query's rows cannot be changed");
    Targets t;
    t.table = src.tableName;
    t.tdefPage = src.tdefPage;
    QueryContext ctx{jet};
    ctx.eval.now = statementTime();
    RunOptions options;
    options.rowIds = &t.ids;
    options.rowIdSource = source;
    runQuery(*plan, ctx, options);
    return t;
}

// One stored row an UPDATE changes: the new values of its SET fields (descriptor index, value,
// converted to the field's type).
struct RowChange {
    size_t table;  // in Updates::tables
    RowId id;
    std::vector<std::pair<int, Value>> values;
};

struct Updates {
    std::vector<std::pair<uint32_t, std::string>> tables;  // tdef page, name
    std::vector<RowChange> rows;                           // in the order they were reached
    int64_t joinedRows = 0;                                // the joined rows that changed a row
    bool applied = false;  // the rows were changed during the scan (rows stays empty)
};

bool readsSubQuery(const Expr& e) {
    if (e.plan) return true;
    for (const ExprPtr& a : e.args)
        if (a && readsSubQuery(*a)) return true;
    return false;
}

// Whether the UPDATE may change each row as the scan reaches it: one table read by a scan (an
// index walk would meet the entries it moves), no sub-query (it could read rows changed before
// it), and no relationship (a cascade could change rows the scan has yet to reach).
bool changesWhileScanning(JetFile& jet, const QueryPlan& plan) {
    if (plan.sources.size() != 1 || plan.from.size() != 1 || plan.sources[0].tableName.empty())
        return false;
    const FromNode& node = *plan.from[0];
    if (node.kind != FromNode::Kind::Source || node.access.kind != AccessPath::Kind::Scan)
        return false;
    for (const auto* list : {&plan.outputs, &plan.where, &node.filters})
        for (const ExprPtr& e : *list)
            if (e && readsSubQuery(*e)) return false;
    return relationshipsOf(jet, plan.sources[0].tableName).empty();
}

// One SET of an UPDATE: the source whose field it changes and the value's expression.
struct SetField {
    int source;
    int column;  // descriptor index in its table
    const ColumnDefinition* definition;
    const Expr* value;
};

// The single-table UPDATE: each row passing the filters is changed as the scan reaches it, while
// its page is in the cache. A row keeps its id when it grows and moves; the ids changed are kept
// so that no row is ever changed twice. A failure undoes every change of the statement.
void applyWhileScanning(JetFile& jet, const QueryPlan& plan, const std::vector<SetField>& sets,
                        Updates& u, UndoLog& log) {
    const Source& src = plan.sources[0];
    const std::string& table = u.tables.at(0).second;
    const CodePage& codePage = jet.codePage();
    const bool outer = jet.inTransaction();
    std::vector<std::array<uint64_t, 4>> changed;  // per page, a bit per row slot
    std::vector<std::pair<int, Value>> fields(sets.size());
    for (size_t i = 0; i < sets.size(); ++i) fields[i].first = sets[i].column;
    std::vector<Value> before;  // a row's values, noted for undo inside a transaction
    QueryContext ctx{jet};
    ctx.eval.now = statementTime();
    Env env;
    atomically(jet, log, [&] {
        TableStore& store = jet.store(src.tdefPage, src.tableName);
        forEachRow(plan, ctx, env, [&](Env& e) {
            const RowId id = e.rowIds[0];
            if (id == RowId{}) return true;
            if (id.page >= changed.size()) changed.resize(id.page + 1 + id.page / 2);
            uint64_t& bits = changed[id.page][id.row >> 6];
            const uint64_t bit = uint64_t(1) << (id.row & 63);
            if (bits & bit) return true;
            bits |= bit;
            for (size_t i = 0; i < sets.size(); ++i) {
                Value v = toColumn(evaluate(*sets[i].value, e, ctx), *sets[i].definition, codePage);
                if (sets[i].definition->type == DataType::Boolean && v.isNull())
                    v = Value::boolean(false);
                fields[i].second = std::move(v);
            }
            if (outer) {
                store.readInto(id, before);
                log.note(UndoLog::Change::Updated, src.tdefPage, table, id, before);
            }
            store.updateFields(id, fields);
            ++u.joinedRows;
            return true;
        });
    });
    u.applied = true;
}

// UPDATE's changes. Each SET names a field of one of the FROM tables (of several when FROM joins
// them). The joined rows passing `where` are taken in turn: each sets the fields of its rows of
// those tables, its SET expressions reading the values the statement gave those rows before, so
// a row reached by several joined rows is changed by each in turn (SET T.n = T.n + U.x adds up
// every matching x). Nothing is written here, and a value that does not convert fails here.
Updates findUpdates(JetFile& jet, const Statement& statement, const ParameterValues& parameters,
                    const UpdateStmt& st, UndoLog& log) {
    Binder binder{jet, statement.parameters, parameters};
    SelectStmt select;
    select.from = st.from;
    select.where = st.where;
    for (const auto& [column, value] : st.sets) {
        select.items.push_back({column, "", false, ""});
        select.items.push_back({value, "", false, ""});
    }
    auto plan = binder.bindSelect(select);
    if (plan->grouped)
        throw EngineError(kAggregateInWhere,
                          "an aggregate function cannot be used in this statement");
    std::vector<SetField> sets;
    std::vector<int> targetSources;                          // the sources SET changes
    std::vector<int> sourceTable(plan->sources.size(), -1);  // source -> Updates::tables
    Updates u;
    for (size_t i = 0; i < st.sets.size(); ++i) {
        const Expr& c = *plan->outputs[2 * i];
        int s = -1;
        for (size_t k = 0; k < plan->sources.size(); ++k)
            if (c.slot >= plan->sources[k].offset &&
                c.slot < plan->sources[k].offset + int(plan->sources[k].columns.size()))
                s = int(k);
        if (c.depth != 0 || s < 0 || plan->sources[s].tableName.empty())
            throw EngineError(kSyntaxInUpdate,
                              "\"" + c.text + "\" is not a field of a table being updated");
        const Source& src = plan->sources[s];
        if (sourceTable[s] < 0) {
            sourceTable[s] = int(u.tables.size());
            u.tables.emplace_back(src.tdefPage, src.tableName);
            targetSources.push_back(s);
        }
        const int column = src.columns[c.slot - src.offset].baseColumn;
        const TableDefinition& def = jet.tableDefinition(src.tdefPage, src.tableName);
        sets.push_back({s, column, &def.columns.at(column), plan->outputs[2 * i + 1].get()});
    }
    const CodePage& codePage = jet.codePage();
    if (!u.tables.empty() && changesWhileScanning(jet, *plan)) {
        applyWhileScanning(jet, *plan, sets, u, log);
        return u;
    }
    std::map<std::pair<uint32_t, RowId>, size_t> reached;  // stored row -> u.rows
    std::vector<size_t> changeOf(plan->sources.size());    // this joined row's, per source
    std::vector<std::pair<int, Value>> patched;            // slots holding a value set before
    std::vector<Value> computed(sets.size());
    QueryContext ctx{jet};
    ctx.eval.now = statementTime();
    Env env;
    forEachRow(*plan, ctx, env, [&](Env& e) {
        bool any = false;
        for (int s : targetSources) {
            const RowId id = e.rowIds[s];
            changeOf[s] = SIZE_MAX;
            if (id == RowId{}) continue;  // the missing side of an outer join
            const Source& src = plan->sources[s];
            const auto [at, first] =
                reached.emplace(std::make_pair(src.tdefPage, id), u.rows.size());
            if (first) u.rows.push_back({size_t(sourceTable[s]), id, {}});
            changeOf[s] = at->second;
            any = true;
            if (first) continue;
            for (const auto& [column, value] : u.rows[at->second].values)  // read what was set
                for (size_t i = 0; i < src.columns.size(); ++i)
                    if (src.columns[i].baseColumn == column) {
                        patched.emplace_back(src.offset + int(i), std::move(e.row[src.offset + i]));
                        e.row[src.offset + i] = value;
                    }
        }
        if (!any) return true;
        ++u.joinedRows;
        for (size_t i = 0; i < sets.size(); ++i)
            if (changeOf[sets[i].source] != SIZE_MAX) {
                Value v = toColumn(evaluate(*sets[i].value, e, ctx), *sets[i].definition, codePage);
                if (sets[i].definition->type == DataType::Boolean && v.isNull())
                    v = Value::boolean(false);
                computed[i] = std::move(v);
            }
        for (size_t i = 0; i < sets.size(); ++i) {
            const size_t change = changeOf[sets[i].source];
            if (change == SIZE_MAX) continue;
            auto& values = u.rows[change].values;
            auto it = std::find_if(values.begin(), values.end(),
                                   [&](const auto& v) { return v.first == sets[i].column; });
            if (it == values.end())
                values.emplace_back(sets[i].column, std::move(computed[i]));
            else
                it->second = std::move(computed[i]);
        }
        for (auto it = patched.rbegin(); it != patched.rend(); ++it)
            e.row[it->first] = std::move(it->second);
        patched.clear();
        return true;
    });
    return u;
}

int64_t runUpdate(JetFile& jet, const UpdateStmt& st, const Statement& statement,
                  const ParameterValues& parameters) {
    UndoLog log;
    Updates u = findUpdates(jet, statement, parameters, st, log);
    if (u.applied) return u.joinedRows;
    const bool outer = jet.inTransaction();
    atomically(jet, log, [&] {
        for (RowChange& change : u.rows) {
            const auto& [tdefPage, table] = u.tables[change.table];
            TableStore& store = jet.store(tdefPage, table);
            std::vector<Value> after = store.read(change.id);
            if (outer) log.note(UndoLog::Change::Updated, tdefPage, table, change.id, after);
            for (auto& [column, value] : change.values) after[column] = std::move(value);
            store.update(change.id, after);
        }
    });
    return u.joinedRows;
}

int64_t runDelete(JetFile& jet, const DeleteStmt& st, const Statement& statement,
                  const ParameterValues& parameters) {
    Targets t = findTargets(jet, statement, parameters, st.from, st.where, st.target);
    std::set<RowId> done;
    UndoLog log;
    int64_t affected = 0;
    const bool outer = jet.inTransaction();
    std::vector<Value> before;
    atomically(jet, log, [&] {
        TableStore& store = jet.store(t.tdefPage, t.table);
        for (RowId id : t.ids) {
            if (!done.insert(id).second) continue;
            if (outer) store.readInto(id, before);
            store.remove(id);
            if (outer) {
                try {
                    log.note(UndoLog::Change::Removed, t.tdefPage, t.table, id, before);
                } catch (...) {
                    store.insert(before);  // the log cannot put it back
                    throw;
                }
            }
            ++affected;
        }
    });
    return affected;
}

}  // namespace

int64_t runDataChange(JetFile& jet, const Statement& statement, const ParameterValues& parameters) {
    if (const auto* insert = std::get_if<InsertStmt>(&statement.body))
        return runInsert(jet, *insert, statement, parameters);
    if (const auto* update = std::get_if<UpdateStmt>(&statement.body))
        return runUpdate(jet, *update, statement, parameters);
    if (const auto* del = std::get_if<DeleteStmt>(&statement.body))
        return runDelete(jet, *del, statement, parameters);
    throw EngineError(kInvalidOperation, "not an INSERT, UPDATE or DELETE statement");
}

}  // namespace tabrook::sql

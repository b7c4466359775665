// INSERT, UPDATE and DELETE. An INSERT writes each row as its query gives it; an UPDATE or DELETE
// of one scanned table changes or removes each row where the scan stands; otherwise the rows to
// change are found first (their ids, and an UPDATE's new values, sorted by row id through the
// spilling sort, so memory does not grow with the rows), then changed in one step of the file's
// transaction;
// inside a transaction the caller opened, a statement that fails half-way undoes the changes it
// made itself, so each statement is atomic.
#include <algorithm>
#include <array>
#include <map>
#include <memory>

#include "engine/sql/executor.h"
#include "engine/sql/lexer.h"
#include "engine/sql/row_inserter.h"
#include "engine/sql/select_rows.h"
#include "engine/sql/spill_sort.h"
#include "engine/sql/sql_engine.h"
#include "engine/sql/syntax_errors.h"
#include "engine/sql/undo_log.h"
#include "engine/storage/catalog_rows.h"
#include "engine/storage/table_store.h"
#include "engine/value/engine_error.h"

namespace tabrook::sql {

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

// One stored row an UPDATE changes: the new values of its SET fields (descriptor index, value,
// converted to the field's type).
struct RowChange {
    size_t table;  // in Updates::tables
    RowId id;
    std::vector<std::pair<int, Value>> values;
};

// A row id as one sortable value (a file has fewer than 2^23 pages).
int32_t idKey(RowId id) {
    return int32_t((id.page << 8) | id.row);
}

bool byIdKey(const Row& a, const Row& b) {
    return a[0].asLong() < b[0].asLong();
}

struct Updates {
    std::vector<std::pair<uint32_t, std::string>> tables;  // tdef page, name
    std::vector<RowChange> rows;                           // in the order they were reached
    // Or, per table: each joined row's new values (its id key first, then the values of that
    // table's SETs, in columns' order), sorted by row id, those of one row in the order reached.
    std::vector<std::unique_ptr<SpillingSorter>> sorted;
    std::vector<std::vector<int>> columns;  // per table: the descriptor index of each SET
    int64_t joinedRows = 0;                 // the joined rows that changed a row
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

Value setValue(const SetField& set, const Env& e, QueryContext& ctx, const CodePage& codePage) {
    Value v = toColumn(evaluate(*set.value, e, ctx), *set.definition, codePage);
    if (set.definition->type == DataType::Boolean && v.isNull()) v = Value::boolean(false);
    return v;
}

bool readsSlot(const Expr& e, const std::vector<bool>& slots) {
    if (e.kind == ExprKind::Column && e.depth == 0 && e.slot >= 0 &&
        size_t(e.slot) < slots.size() && slots[size_t(e.slot)])
        return true;
    if (e.plan && e.correlated) return true;  // it could read them
    for (const ExprPtr& a : e.args)
        if (a && readsSlot(*a, slots)) return true;
    return false;
}

// Whether each joined row's new values can be worked out on their own: one table read (each row
// is reached once), or no SET reads a field some SET changes (a row reached again would need the
// values given it before) and, with several tables changed, none has a relationship and none is
// named twice (their rows are then written table by table).
bool setsStandAlone(JetFile& jet, const QueryPlan& plan, const std::vector<SetField>& sets,
                    const std::vector<int>& targetSources) {
    if (plan.sources.size() == 1) return true;
    std::vector<bool> changed;
    for (const SetField& set : sets) {
        const Source& src = plan.sources[set.source];
        for (size_t i = 0; i < src.columns.size(); ++i)
            if (src.columns[i].baseColumn == set.column) {
                const size_t slot = size_t(src.offset) + i;
                if (slot >= changed.size()) changed.resize(slot + 1, false);
                changed[slot] = true;
            }
    }
    for (const SetField& set : sets)
        if (readsSlot(*set.value, changed)) return false;
    for (size_t t = 0; t < targetSources.size(); ++t) {
        const Source& src = plan.sources[targetSources[t]];
        if (targetSources.size() > 1 && !relationshipsOf(jet, src.tableName).empty()) return false;
        for (size_t k = 0; k < t; ++k)  // one table under two names: a row changed through both
            if (plan.sources[targetSources[k]].tdefPage == src.tdefPage) return false;
    }
    return true;
}

// The joined UPDATE whose SETs stand alone: each joined row's new values go to its tables'
// spilling sorts, nothing is written, and a value that does not convert fails here.
void sortUpdates(const QueryPlan& plan, QueryContext& ctx, const std::vector<SetField>& sets,
                 const std::vector<int>& targetSources, const CodePage& codePage, Updates& u) {
    std::vector<std::vector<size_t>> setsOf(targetSources.size());
    u.columns.assign(targetSources.size(), {});
    for (size_t t = 0; t < targetSources.size(); ++t) {
        for (size_t i = 0; i < sets.size(); ++i)
            if (sets[i].source == targetSources[t]) {
                setsOf[t].push_back(i);
                u.columns[t].push_back(sets[i].column);
            }
        u.sorted.push_back(
            std::make_unique<SpillingSorter>(byIdKey, ctx.sortMemory / targetSources.size()));
    }
    Env env;
    forEachRow(plan, ctx, env, [&](Env& e) {
        bool any = false;
        for (size_t t = 0; t < targetSources.size(); ++t) {
            const RowId id = e.rowIds[targetSources[t]];
            if (id == RowId{}) continue;  // the missing side of an outer join
            any = true;
            Row change;
            change.reserve(1 + setsOf[t].size());
            change.push_back(Value::longInt(idKey(id)));
            for (size_t i : setsOf[t]) change.push_back(setValue(sets[i], e, ctx, codePage));
            u.sorted[t]->add(std::move(change), id);
        }
        if (any) ++u.joinedRows;
        return true;
    });
}

bool readsCorrelated(const Expr& e) {
    if (e.plan && e.correlated) return true;
    for (const ExprPtr& a : e.args)
        if (a && readsCorrelated(*a)) return true;
    return false;
}

void slotsRead(const Expr& e, std::vector<size_t>& slots) {
    if (e.kind == ExprKind::Column && e.depth == 0 && e.slot >= 0 &&
        std::find(slots.begin(), slots.end(), size_t(e.slot)) == slots.end())
        slots.push_back(size_t(e.slot));
    for (const ExprPtr& a : e.args)
        if (a) slotsRead(*a, slots);
}

// The joined UPDATE of one table whose SETs read fields SETs change: the fields each joined row's
// SETs read are sorted by its row id; then the joined rows of each stored row are taken in the
// order they were reached, each SET reading the values the joined rows before gave that row, and
// the row's last values go to a second spilling sort, in row id order. Nothing is written here.
void sortChainedUpdates(const QueryPlan& plan, QueryContext& ctx, const std::vector<SetField>& sets,
                        int target, const CodePage& codePage, Updates& u) {
    const Source& src = plan.sources[size_t(target)];
    u.columns.assign(1, {});
    for (const SetField& set : sets) u.columns[0].push_back(set.column);
    std::vector<size_t> slots;  // the slots the SETs read, in the order they are kept
    bool correlated = false;
    for (const SetField& set : sets) {
        slotsRead(*set.value, slots);
        correlated = correlated || readsCorrelated(*set.value);
    }
    if (correlated) {  // a correlated sub-query may read any slot
        slots.clear();
        for (size_t slot = 0; slot < size_t(plan.slotCount); ++slot) slots.push_back(slot);
    }
    SpillingSorter joined(byIdKey, ctx.sortMemory / 2);
    Env env;
    size_t width = 0;
    forEachRow(plan, ctx, env, [&](Env& e) {
        const RowId id = e.rowIds[size_t(target)];
        if (id == RowId{}) return true;  // the missing side of an outer join
        ++u.joinedRows;
        width = e.row.size();
        Row r;
        r.reserve(1 + slots.size());
        r.push_back(Value::longInt(idKey(id)));
        for (size_t slot : slots) r.push_back(e.row[slot]);
        joined.add(std::move(r), id);
        return true;
    });
    u.sorted.push_back(std::make_unique<SpillingSorter>(nullptr, ctx.sortMemory / 2));
    Env row;
    row.row.resize(width);
    Row values;  // the id key of `current`, then each SET's value given it so far
    RowId current{};
    std::vector<Value> computed(sets.size());
    joined.drain([&](Row& r, RowId id) {
        for (size_t k = 0; k < slots.size(); ++k) row.row[slots[k]] = std::move(r[1 + k]);
        if (id != current) {
            if (current != RowId{}) u.sorted[0]->add(std::move(values), current);
            values.assign(1 + sets.size(), Value());
            values[0] = Value::longInt(idKey(id));
            current = id;
        } else {
            for (size_t i = 0; i < sets.size(); ++i)  // read what was set
                for (size_t c = 0; c < src.columns.size(); ++c)
                    if (src.columns[c].baseColumn == sets[i].column)
                        row.row[size_t(src.offset) + c] = values[1 + i];
        }
        for (size_t i = 0; i < sets.size(); ++i)
            computed[i] = setValue(sets[i], row, ctx, codePage);
        for (size_t i = 0; i < sets.size(); ++i) values[1 + i] = std::move(computed[i]);
        return true;
    });
    if (current != RowId{}) u.sorted[0]->add(std::move(values), current);
}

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
            for (size_t i = 0; i < sets.size(); ++i)
                fields[i].second = setValue(sets[i], e, ctx, codePage);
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
    if (!u.tables.empty() && setsStandAlone(jet, *plan, sets, targetSources)) {
        QueryContext ctx{jet};
        ctx.eval.now = statementTime();
        sortUpdates(*plan, ctx, sets, targetSources, codePage, u);
        return u;
    }
    if (targetSources.size() == 1) {
        QueryContext ctx{jet};
        ctx.eval.now = statementTime();
        sortChainedUpdates(*plan, ctx, sets, targetSources[0], codePage, u);
        return u;
    }
    // SETs of several tables reading fields that SETs change: every row's changes are held until
    // all are known.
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
            if (changeOf[sets[i].source] != SIZE_MAX)
                computed[i] = setValue(sets[i], e, ctx, codePage);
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
    std::vector<Value> after;
    auto write = [&](size_t table, RowId id, Row& change) {  // change: id key, then the values
        const auto& [tdefPage, name] = u.tables[table];
        TableStore& store = jet.store(tdefPage, name);
        store.readInto(id, after);
        if (outer) log.note(UndoLog::Change::Updated, tdefPage, name, id, after);
        for (size_t k = 0; k < u.columns[table].size(); ++k)
            after[size_t(u.columns[table][k])] = std::move(change[1 + k]);
        store.update(id, after);
    };
    atomically(jet, log, [&] {
        for (size_t t = 0; t < u.sorted.size(); ++t) {
            Row pending;  // the last change reached of the row `pendingId`: the one that stands
            RowId pendingId{};
            u.sorted[t]->drain([&](Row& change, RowId id) {
                if (pendingId != RowId{} && id != pendingId) write(t, pendingId, pending);
                pending = std::move(change);
                pendingId = id;
                return true;
            });
            if (pendingId != RowId{}) write(t, pendingId, pending);
        }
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

// DELETE: the rows of `from` passing `where`, of the source the target names (or the only one).
// One scanned table loses each row where the scan stands (a removal changes no other slot's row
// and frees no page, so the scan goes on safely); otherwise the ids are sorted through the
// spilling sort first, which also puts together the ids a join reaches more than once.
int64_t runDelete(JetFile& jet, const DeleteStmt& st, const Statement& statement,
                  const ParameterValues& parameters) {
    Binder binder{jet, statement.parameters, parameters};
    SelectStmt select;
    select.from = st.from;
    select.where = st.where;
    auto plan = binder.bindSelect(select);
    int source = 0;
    if (plan->grouped)
        throw EngineError(kAggregateInWhere,
                          "an aggregate function cannot be used in this statement");
    if (!st.target.empty()) {
        source = -1;
        for (size_t k = 0; k < plan->sources.size(); ++k)
            if (sameName(jet.codePage(), plan->sources[k].name, st.target)) source = int(k);
        if (source < 0)
            throw EngineError(kTableNotFound,
                              "DELETE names \"" + st.target + ".*\", which is not in FROM");
    } else if (plan->sources.size() != 1) {
        throw EngineError(kSyntaxInDelete, "name the table to delete from: DELETE T.* FROM ...");
    }
    const Source& src = plan->sources.at(source);
    if (src.tableName.empty()) throw EngineError(kReadOnly, "a sub-query's rows cannot be changed");
    UndoLog log;
    int64_t affected = 0;
    const bool outer = jet.inTransaction();
    std::vector<Value> before;
    auto remove = [&](TableStore& store, RowId id) {
        if (outer) store.readInto(id, before);
        store.remove(id);
        if (outer) {
            try {
                log.note(UndoLog::Change::Removed, src.tdefPage, src.tableName, id, before);
            } catch (...) {
                store.insert(before);  // the log cannot put it back
                throw;
            }
        }
        ++affected;
    };
    QueryContext ctx{jet};
    ctx.eval.now = statementTime();
    Env env;
    if (changesWhileScanning(jet, *plan)) {
        atomically(jet, log, [&] {
            TableStore& store = jet.store(src.tdefPage, src.tableName);
            forEachRow(*plan, ctx, env, [&](Env& e) {
                remove(store, e.rowIds[0]);
                return true;
            });
        });
        return affected;
    }
    SpillingSorter ids(byIdKey, ctx.sortMemory);
    forEachRow(*plan, ctx, env, [&](Env& e) {
        const RowId id = e.rowIds[size_t(source)];
        if (id != RowId{}) ids.add(Row{Value::longInt(idKey(id))}, id);
        return true;
    });
    atomically(jet, log, [&] {
        TableStore& store = jet.store(src.tdefPage, src.tableName);
        RowId last{};
        ids.drain([&](Row&, RowId id) {
            if (id != last) remove(store, id);
            last = id;
            return true;
        });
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

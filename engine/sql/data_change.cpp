// INSERT, UPDATE and DELETE. The rows to change are found first, then changed in one step of the
// file's transaction; inside a transaction the caller opened, a statement that fails half-way
// undoes the changes it made itself, so each statement is atomic.
#include <algorithm>
#include <set>

#include "engine/sql/executor.h"
#include "engine/sql/lexer.h"
#include "engine/sql/sql_engine.h"
#include "engine/sql/syntax_errors.h"
#include "engine/storage/table_store.h"
#include "engine/value/engine_error.h"
#include "engine/value/value_from_text.h"

namespace tabrook::sql {

DateTime statementTime();

namespace {

// What a statement changed, to undo it when it fails inside an open transaction.
struct UndoLog {
    struct Step {
        enum class Kind { Inserted, Updated, Removed } kind;
        RowId id;
        std::vector<Value> before;
    };
    std::vector<Step> steps;

    void undo(TableStore& store) {
        for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
            switch (it->kind) {
                case Step::Kind::Inserted:
                    store.remove(it->id);
                    break;
                case Step::Kind::Updated:
                    store.update(it->id, it->before);
                    break;
                case Step::Kind::Removed:
                    store.insert(it->before);
                    break;
            }
        }
    }
};

template <typename F>
void atomically(JetFile& jet, uint32_t tdefPage, const std::string& table, UndoLog& log, F&& step) {
    const bool outer = jet.inTransaction();
    jet.change([&] {
        try {
            step();
        } catch (...) {
            if (outer) {
                try {
                    log.undo(jet.store(tdefPage, table));
                } catch (...) {  // the first error is the one to report
                }
            }
            throw;
        }
    });
}

Value toColumn(const Value& v, const ColumnDefinition& column, const CodePage& codePage) {
    Value converted = convertValue(v, column.type, column.name);
    if ((column.type == DataType::Text || column.type == DataType::Binary) && !converted.isNull()) {
        const size_t length = column.type == DataType::Text
                                  ? codePage.encodedLength(converted.asText())
                                  : converted.asBinary().size();
        if (length > column.length)
            throw EngineError(3163, "the value for field \"" + column.name +
                                        "\" is longer than its size " +
                                        std::to_string(column.length));
    }
    return converted;
}

int columnNamed(const TableDefinition& def, const std::string& name, const CodePage& codePage) {
    for (size_t i = 0; i < def.columns.size(); ++i)
        if (sameName(codePage, def.columns[i].name, name)) return int(i);
    return -1;
}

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
    std::vector<Row> rows;
    if (st.select) {
        ResultSet result = selectRows(jet, *st.select, statement.parameters, parameters);
        if (result.columns.size() != columns.size())
            throw EngineError(kValuesCount, "the SELECT gives " +
                                                std::to_string(result.columns.size()) +
                                                " fields for " + std::to_string(columns.size()) +
                                                " destination fields");
        rows = std::move(result.rows);
    } else {
        if (st.values.size() != columns.size())
            throw EngineError(kValuesCount, "INSERT INTO gives " +
                                                std::to_string(st.values.size()) + " values for " +
                                                std::to_string(columns.size()) +
                                                " destination fields");
        QueryPlan empty;
        BindScope* none = nullptr;
        (void)none;
        SelectStmt select;
        for (const ExprPtr& v : st.values) select.items.push_back({v, "", false, ""});
        rows = selectRows(jet, select, statement.parameters, parameters).rows;
    }
    insertRows(jet, entry, columns, rows);
    return int64_t(rows.size());
}

// The rows of `from` passing `where`, with the row id of the source that `targetTable` names
// (or the only source), and the values of `extra` expressions on each.
struct Targets {
    int source = 0;
    std::string table;
    uint32_t tdefPage = 0;
    std::vector<RowId> ids;
    std::vector<Row> values;
    std::vector<int> targetColumns;  // for UPDATE: descriptor index of each SET column
};

Targets findTargets(JetFile& jet, const Statement& statement, const ParameterValues& parameters,
                    const std::vector<FromPtr>& from, const ExprPtr& where,
                    const std::string& targetName,
                    const std::vector<std::pair<ExprPtr, ExprPtr>>* sets) {
    Binder binder{jet, statement.parameters, parameters};
    SelectStmt select;
    select.from = from;
    select.where = where;
    if (sets)
        for (const auto& [column, value] : *sets) {
            select.items.push_back({column, "", false, ""});
            select.items.push_back({value, "", false, ""});
        }
    auto plan = binder.bindSelect(select);
    Targets t;
    if (plan->grouped)
        throw EngineError(kAggregateInWhere,
                          "an aggregate function cannot be used in this statement");
    if (sets) {
        int source = -1;
        for (size_t i = 0; i < sets->size(); ++i) {
            const Expr& c = *plan->outputs[2 * i];
            int s = -1;
            for (size_t k = 0; k < plan->sources.size(); ++k)
                if (c.slot >= plan->sources[k].offset &&
                    c.slot < plan->sources[k].offset + int(plan->sources[k].columns.size()))
                    s = int(k);
            if (c.depth != 0 || s < 0 || plan->sources[s].tableName.empty())
                throw EngineError(kSyntaxInUpdate,
                                  "\"" + c.text + "\" is not a field of a table being updated");
            if (source >= 0 && source != s)
                throw EngineError(kNotSupported,
                                  "an UPDATE can change the fields of one table only");
            source = s;
            t.targetColumns.push_back(
                plan->sources[s].columns[c.slot - plan->sources[s].offset].baseColumn);
        }
        t.source = source;
    } else if (!targetName.empty()) {
        t.source = -1;
        for (size_t k = 0; k < plan->sources.size(); ++k)
            if (sameName(jet.codePage(), plan->sources[k].name, targetName)) t.source = int(k);
        if (t.source < 0)
            throw EngineError(kTableNotFound,
                              "DELETE names \"" + targetName + ".*\", which is not in FROM");
    } else if (plan->sources.size() != 1) {
        throw EngineError(kSyntaxInDelete, "name the table to delete from: DELETE T.* FROM ...");
    }
    const Source& src = plan->sources.at(t.source);
    if (src.tableName.empty()) throw EngineError(kReadOnly, "a sub-query's rows cannot be changed");
    t.table = src.tableName;
    t.tdefPage = src.tdefPage;
    QueryContext ctx{jet};
    ctx.eval.now = statementTime();
    RunOptions options;
    options.rowIds = &t.ids;
    options.rowIdSource = t.source;
    ResultSet result = runQuery(*plan, ctx, options);
    t.values = std::move(result.rows);
    return t;
}

int64_t runUpdate(JetFile& jet, const UpdateStmt& st, const Statement& statement,
                  const ParameterValues& parameters) {
    Targets t = findTargets(jet, statement, parameters, st.from, st.where, "", &st.sets);
    const TableDefinition& def = jet.tableDefinition(t.tdefPage, t.table);
    const CodePage& codePage = jet.codePage();
    std::set<RowId> done;
    UndoLog log;
    int64_t affected = 0;
    atomically(jet, t.tdefPage, t.table, log, [&] {
        TableStore& store = jet.store(t.tdefPage, t.table);
        for (size_t r = 0; r < t.ids.size(); ++r) {
            if (!done.insert(t.ids[r]).second) continue;
            std::vector<Value> before = store.read(t.ids[r]);
            std::vector<Value> after = before;
            for (size_t i = 0; i < t.targetColumns.size(); ++i) {
                const ColumnDefinition& column = def.columns[t.targetColumns[i]];
                Value v = toColumn(t.values[r][2 * i + 1], column, codePage);
                if (column.type == DataType::Boolean && v.isNull()) v = Value::boolean(false);
                after[t.targetColumns[i]] = std::move(v);
            }
            store.update(t.ids[r], after);
            log.steps.push_back({UndoLog::Step::Kind::Updated, t.ids[r], std::move(before)});
            ++affected;
        }
    });
    return affected;
}

int64_t runDelete(JetFile& jet, const DeleteStmt& st, const Statement& statement,
                  const ParameterValues& parameters) {
    Targets t = findTargets(jet, statement, parameters, st.from, st.where, st.target, nullptr);
    std::set<RowId> done;
    UndoLog log;
    int64_t affected = 0;
    atomically(jet, t.tdefPage, t.table, log, [&] {
        TableStore& store = jet.store(t.tdefPage, t.table);
        for (RowId id : t.ids) {
            if (!done.insert(id).second) continue;
            std::vector<Value> before = jet.inTransaction() ? store.read(id) : std::vector<Value>{};
            store.remove(id);
            log.steps.push_back({UndoLog::Step::Kind::Removed, id, std::move(before)});
            ++affected;
        }
    });
    return affected;
}

}  // namespace

void insertRows(JetFile& jet, const CatalogEntry& table, const std::vector<int>& columns,
                const std::vector<Row>& rows) {
    const TableDefinition& def = jet.tableDefinition(table.tdefPage(), table.name);
    const CodePage& codePage = jet.codePage();
    std::vector<std::vector<Value>> prepared;
    prepared.reserve(rows.size());
    for (const Row& r : rows) {
        std::vector<Value> values(def.columns.size());
        for (size_t i = 0; i < def.columns.size(); ++i)
            if (def.columns[i].type == DataType::Boolean) values[i] = Value::boolean(false);
        for (size_t i = 0; i < columns.size(); ++i) {
            Value v = toColumn(r.at(i), def.columns[columns[i]], codePage);
            if (def.columns[columns[i]].type == DataType::Boolean && v.isNull())
                v = Value::boolean(false);
            values[columns[i]] = std::move(v);
        }
        prepared.push_back(std::move(values));
    }
    UndoLog log;
    atomically(jet, table.tdefPage(), table.name, log, [&] {
        TableStore& store = jet.store(table.tdefPage(), table.name);
        for (auto& values : prepared) {
            const RowId id = store.insert(std::move(values));
            log.steps.push_back({UndoLog::Step::Kind::Inserted, id, {}});
        }
    });
}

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

// Recordsets over SQL: a dynaset over one table's columns is the table's recordset with the
// query's rows in the query's order (editable; a record added stays at the end until reopened),
// taken from an index's entries when the ORDER BY fields lead one;
// any other result, and every snapshot, holds its rows and refuses changes (3027).
#include "engine/dao/dao_state.h"
#include "engine/sql/sql_engine.h"
#include "engine/sql/syntax_errors.h"

namespace tabrook {

namespace {
// The rows a query's recordset reads at first; a listing of the first rows reads no more.
constexpr size_t kFirstRows = 4096;

// Whether the table field a result column reads is required (a computed column is not).
bool baseFieldRequired(DatabaseState& db, const sql::ResultColumn& column) {
    if (column.baseTable.empty() || column.baseColumn < 0) return false;
    for (const auto& table : db.tableList())
        if (sameName(table->entry.name, column.baseTable, db.jet().codePage())) {
            const FieldList& fields = *table->fields();
            return size_t(column.baseColumn) < fields.size() &&
                   fields[size_t(column.baseColumn)]->required;
        }
    return false;
}
}  // namespace

Recordset openSqlRecordset(const std::shared_ptr<DatabaseState>& db, const std::string& sql,
                           int type, const Database::QueryParameters& parameters) {
    JetFile& jet = db->jet();
    sql::Statement statement;
    try {
        statement = sql::parse(sql);
    } catch (const EngineError& e) {
        // A text that is no statement at all was meant as a table's name.
        if (e.number == sql::kNotAStatement)
            throw EngineError(sql::kTableNotFound,
                              "cannot find the input table or query \"" + sql + "\"");
        throw;
    }
    if (!statement.isSelect())
        throw EngineError(
            sql::kInvalidOperation,
            "only a SELECT query can be opened as a recordset; run other statements with Execute");
    auto rs = std::make_shared<RecordsetState>();
    rs->database = db;
    rs->type = type;
    rs->generation = jet.generation();
    auto fields = std::make_shared<FieldList>();
    if (type == dbOpenDynaset) {
        if (auto ordered = indexOrderedRows(*db, statement)) {
            // Every field of the table, in its order, as SELECT * gives them.
            rs->table = std::move(ordered->table);
            rs->table->addRecordset(rs);
            for (const auto& field : *rs->table->fields()) {
                auto bound = std::make_shared<FieldState>(*field);
                bound->recordset = rs;
                fields->push_back(std::move(bound));
            }
            rs->rows = std::move(ordered->rows);
            rs->fields = std::move(fields);
            return Recordset(rs);
        }
    }
    auto stored = std::make_shared<sql::StoredResult>();
    sql::SelectRun run = sql::runSelect(jet, statement, type == dbOpenDynaset, parameters,
                                        kFirstRows, &stored->rows);
    if (type == dbOpenDynaset && run.tdefPage) {
        for (const auto& candidate : db->tableList())
            if (candidate->entry.tdefPage() == *run.tdefPage) rs->table = candidate;
        if (rs->table) rs->table->addRecordset(rs);
    }
    if (rs->table) {
        const auto& tableFields = *rs->table->fields();
        for (const sql::ResultColumn& column : run.result.columns) {
            auto bound = std::make_shared<FieldState>(*tableFields.at(column.baseColumn));
            bound->name = column.name;
            bound->recordset = rs;
            fields->push_back(std::move(bound));
        }
        rs->rows = std::move(run.rowIds);
    } else {
        for (size_t i = 0; i < run.result.columns.size(); ++i) {
            const sql::ResultColumn& column = run.result.columns[i];
            auto field = std::make_shared<FieldState>();
            field->name = column.name;
            field->type = column.type;
            field->size = column.size;
            field->attributes = column.attributes;
            field->required = baseFieldRequired(*db, column);
            field->columnIndex = i;
            field->recordset = rs;
            fields->push_back(std::move(field));
        }
        rs->rows = Keyset::positions(stored->rows.size());
        const bool partial = stored->rows.size() >= kFirstRows;
        stored->columns = std::move(run.result.columns);
        rs->result = std::move(stored);
        rs->readOnly = true;
        if (partial) {
            // The rest is read when a move goes past the rows held: the query runs again in full,
            // its rows past the sort memory kept in a temporary file.
            rs->fetchRest = [sql, parameters](RecordsetState& state) {
                auto all = std::make_shared<sql::StoredResult>();
                sql::SelectRun run = sql::runSelect(state.database->jet(), sql::parse(sql), false,
                                                    parameters, SIZE_MAX, &all->rows);
                all->columns = std::move(run.result.columns);
                state.rows = Keyset::positions(all->rows.size());
                state.result = std::move(all);
            };
        }
    }
    rs->fields = std::move(fields);
    return Recordset(rs);
}

Recordset Database::OpenRecordset(const std::string& sql, int type,
                                  const QueryParameters& parameters) {
    if (type != dbOpenDynaset && type != dbOpenSnapshot)
        throw EngineError(sql::kInvalidOperation,
                          "a query with parameters opens as a dynaset or a snapshot");
    state().jet();
    return openSqlRecordset(s_, sql, type, parameters);
}

int64_t resultValueSize(RecordsetState& rs, size_t column) {
    const Value v = rs.fieldValue(column);
    switch (v.kind()) {
        case Value::Kind::Null:
            return 0;
        case Value::Kind::Text:
            return int64_t(rs.database->jet().codePage().encodedLength(v.asText()));
        case Value::Kind::Binary:
            return int64_t(v.asBinary().size());
        default:
            return fieldSizeOf(rs.fields->at(column)->type, 0);
    }
}

}  // namespace tabrook

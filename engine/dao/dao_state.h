// The engine objects behind the API handles. Internal to engine/dao.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/dao/dao.h"
#include "engine/dao/keyset.h"
#include "engine/sql/row_store.h"
#include "engine/storage/index_writer.h"
#include "engine/storage/jet_file.h"
#include "engine/storage/row_decoder.h"

namespace tabrook {
namespace sql {
struct Statement;
}

struct DatabaseState : std::enable_shared_from_this<DatabaseState> {
    std::unique_ptr<JetFile> file;
    int64_t recordsAffected = 0;  // by the last Execute

    // The open file, or 3420 once the database is closed.
    JetFile& jet();
    // The tables in TableDefs order, listed again from the catalog after a structure change or a
    // rollback; a table still there keeps its object, one gone is marked dropped.
    const std::vector<std::shared_ptr<TableDefState>>& tableList();
    // Lists the tables again now; `adopt` (a table definition just stored) becomes the object of
    // its catalog entry.
    void relistTables(const std::shared_ptr<TableDefState>& adopt = nullptr);

private:
    std::vector<std::shared_ptr<TableDefState>> tables_;
    uint64_t tablesGeneration_ = 0;
    bool listed_ = false;
};

struct FieldState {
    std::string name;
    DataType type = DataType::Text;
    int32_t size = 0;
    int32_t attributes = 0;
    bool required = false;                    // the Required property: Null refused
    size_t columnIndex = 0;                   // position in the table's descriptors
    std::weak_ptr<RecordsetState> recordset;  // set on a recordset's fields
    bool isNew = false;                       // made by CreateField, not stored yet

    // Binds the field to its recordset. The plain pointer saves taking and dropping a reference
    // on every value read or set; the objects are used from one thread.
    void bindTo(const std::shared_ptr<RecordsetState>& rs) {
        recordset = rs;
        bound_.get = rs.get();
    }
    // The recordset the field belongs to while it exists, else null.
    RecordsetState* boundRecordset() const {
        if (bound_.get) return recordset.expired() ? nullptr : bound_.get;
        return recordset.lock().get();  // the recordset's own handle keeps it alive
    }

private:
    // Not carried by a copy: the copy is bound anew, or reads `recordset`.
    struct BoundPointer {
        RecordsetState* get = nullptr;
        BoundPointer() = default;
        BoundPointer(const BoundPointer&) {}
        BoundPointer& operator=(const BoundPointer&) {
            get = nullptr;
            return *this;
        }
    };
    BoundPointer bound_;
};

struct IndexState {
    std::string name;
    std::vector<IndexField> fields;
    bool isNew = false;     // made by CreateIndex, not appended yet
    bool pending = false;   // appended to a table definition not stored yet
    bool unique = false;
    bool primary = false;
    bool ignoreNulls = false;
    bool required = false;
    bool foreign = false;
};

using FieldList = std::vector<std::shared_ptr<FieldState>>;

struct TableDefState {
    std::weak_ptr<DatabaseState> database;
    CatalogEntry entry;
    bool isNew = false;    // made by CreateTableDef, not stored yet: its fields are newFields
    bool dropped = false;  // deleted, or its creation rolled back: the object is invalid
    std::shared_ptr<FieldList> newFields = std::make_shared<FieldList>();
    std::vector<std::shared_ptr<IndexState>> newIndexes;  // appended before the table was stored
    // Recordsets on the table's rows are noted as they open; a field is not deleted while one of
    // them is open.
    void addRecordset(const std::shared_ptr<RecordsetState>& recordset);
    bool hasOpenRecordset() const;

    // The stored definition, read on first use (3049 if it is damaged).
    const TableDefinition& definition();
    std::shared_ptr<const FieldList> fields();
    const std::vector<std::shared_ptr<IndexState>>& indexes();

private:
    const TableDefinition* definition_ = nullptr;
    uint64_t generation_ = 0;  // of the file when definition_ was taken
    // Fields and indexes as listed from the definition of generation listedGeneration_.
    void listFieldsAndIndexes();
    std::shared_ptr<const FieldList> fields_;
    std::vector<std::shared_ptr<IndexState>> indexes_;
    std::vector<std::weak_ptr<RecordsetState>> recordsets_;
    bool listed_ = false;
    uint64_t listedGeneration_ = 0;
};

struct RecordsetState : std::enable_shared_from_this<RecordsetState> {
    std::shared_ptr<DatabaseState> database;
    std::shared_ptr<TableDefState> table;
    std::shared_ptr<const FieldList> fields;
    Keyset rows;
    int64_t position = 0;         // -1 before the first record, rows.size() after the last
    bool currentDeleted = false;  // the record at `position` was deleted; rows[position] is the next
    bool open = true;
    uint64_t generation = 0;      // of the file when `rows` was listed

    std::unique_ptr<RowDecoder> decoder;
    PageRef rowPage;
    int64_t loadedPosition = -2;

    int type = dbOpenDynaset;
    bool readOnly = false;        // a snapshot: 3027 on every change
    // A query's rows held by the recordset (a snapshot, or a query over more than one table):
    // `rows` then counts them (their ids are positions) and `fields` index the result's columns.
    std::shared_ptr<const sql::StoredResult> result;
    // While only the first rows of a large result are held: reads the rest (set until then).
    std::function<void(RecordsetState&)> fetchRest;
    void fetchAll() {
        if (!fetchRest) return;
        auto fetch = std::move(fetchRest);
        fetchRest = nullptr;
        fetch(*this);
    }
    std::string indexName;        // the current index of a table-type recordset; rows in its order
    std::vector<std::vector<uint8_t>> keys;  // with an index: the key of each row (rows without one: empty)
    bool noMatch = false;

    int editMode = Recordset::dbEditNone;
    std::vector<Value> buffer;    // the copy buffer of AddNew / Edit
    std::optional<RowId> lastModified;

    // The decoder holding the current record (3021 without one, 3167 when it is deleted).
    const RowDecoder& currentRow();
    // The same once checkOpen has run; the decoder at once when it holds the current record.
    const RowDecoder& loadedRow() {
        if (loadedPosition == position && hasCurrent()) return *decoder;
        return loadRow();
    }
    const RowDecoder& loadRow();  // reads the current record into the decoder (or throws)
    // 3420 once closed; after a rollback, drops the rows the rollback removed.
    void checkOpen() {
        if (!open || !(result || fileUnchanged())) recheckOpen();
    }
    void recheckOpen();  // the whole check, when the quick one above does not pass
    bool fileUnchanged() const {
        return database->file && generation == database->file->generation();
    }
    // 3027 on a snapshot or a query's rows that are not one table's.
    void checkUpdatable();
    bool hasCurrent() const { return !currentDeleted && position >= 0 && position < int64_t(rows.size()); }
    // The value a field shows now: the copy buffer while editing, else the current record's.
    Value fieldValue(size_t column);
    void dropCachedRow() {
        decoder.reset();
        rowPage.reset();
        loadedPosition = -2;
    }
};

// The workspace: the open databases and whether a transaction is in progress on them.
struct WorkspaceState {
    std::vector<std::weak_ptr<DatabaseState>> databases;
    bool inTransaction = false;
    static WorkspaceState& instance();
};

// A recordset over the rows of an SQL SELECT (engine/dao/sql_recordset.cpp): 3219 for any other
// statement; an editable dynaset when the query reads one table's columns, else its rows held.
Recordset openSqlRecordset(const std::shared_ptr<DatabaseState>& db, const std::string& sql, int type,
                           const Database::QueryParameters& parameters = {});
// The rows of a dynaset `SELECT * FROM T ORDER BY ...` whose ORDER BY fields lead an index of T,
// in that index's order (engine/dao/index_ordered_dynaset.cpp); none for any other statement.
struct IndexOrderedRows {
    std::shared_ptr<TableDefState> table;
    std::vector<RowId> rows;
};
std::optional<IndexOrderedRows> indexOrderedRows(DatabaseState& db, const sql::Statement& statement);
// FieldSize() of a held query row's value: the bytes of its data.
int64_t resultValueSize(RecordsetState& rs, size_t column);

// "+A;-B" as a list of fields; 3001 for an empty name between the separators.
std::vector<IndexField> parseIndexFields(const std::string& text);
IndexSpec indexSpecOf(const IndexState& index);
// A table definition not stored yet as it would be stored: its fields and the indexes appended
// to it so far (their descriptors only). Checks them as createTable and createIndex would.
TableDefinition pendingDefinition(const TableDefState& table, const JetFile& jet);
// The current index's order again after the rows changed, keeping the current record.
void relistIndexOrder(RecordsetState& rs);
// Fields of a table definition, as the Fields collection shows them.
std::shared_ptr<FieldState> makeFieldState(const ColumnDefinition& column, size_t index);
// True when `a` and `b` name the same object: equal under the file's text order.
bool sameName(const std::string& a, const std::string& b, const CodePage& codePage);

}  // namespace tabrook

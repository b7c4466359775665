// The engine's public API in the shape of the data access objects the windows were written
// against: DBEngine -> Workspace -> Database -> TableDefs / Recordsets. Objects are handles:
// copies refer to the same engine object, as object references do.
// Property names follow the object model; EOF and BOF are Eof() and Bof() because EOF is a C macro.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/value/engine_error.h"
#include "engine/value/value.h"

namespace tabrook {

struct DatabaseState;
struct TableDefState;
struct FieldState;
struct IndexState;
struct RecordsetState;
class Relations;
class Relation;

namespace fieldattr {
constexpr int32_t Fixed = 1;
constexpr int32_t Variable = 2;
constexpr int32_t AutoIncrement = 16;
}  // namespace fieldattr

namespace tableattr {
constexpr int32_t SystemObject = static_cast<int32_t>(0x80000002u);
}

enum RecordsetType { dbOpenTable = 1, dbOpenDynaset = 2, dbOpenSnapshot = 4 };

// An opaque position of a record in its recordset.
using Bookmark = std::string;

class Field {
public:
    Field() = default;
    std::string Name() const;
    int Type() const;
    int32_t Size() const;
    int32_t Attributes() const;
    // Whether the field refuses Null (3314 on a row written with Null there).
    bool Required() const;
    // On a recordset's field: the current record's value (3021 without a current record).
    Value GetValue() const;
    // On a recordset's field: the length of the current value's data in bytes.
    int64_t FieldSize() const;
    // On a recordset's field after AddNew or Edit: the new value, converted to the field's type
    // (3421 when it does not convert, 3163 for a text longer than the field; 3020 when not editing).
    void SetValue(const Value& value);
    void SetValue(Value&& value);  // the same, taking the value's storage

    // On a new field (TableDef::CreateField) until its table is stored: its properties. Type is
    // a field type code (dbText = 10, ...). A stored field refuses them (3219).
    void SetName(const std::string& name);
    void SetType(int type);
    void SetSize(int32_t size);
    void SetAttributes(int32_t attributes);
    // On a new field, as the other properties; on a stored table's field (from TableDef.Fields) it
    // is changed at once, and making it required is refused with 3314 while a row holds Null there.
    void SetRequired(bool required);

    explicit Field(std::shared_ptr<FieldState> state) : s_(std::move(state)) {}

private:
    friend class Fields;
    const FieldState& state() const;
    FieldState& newFieldState(const char* property);
    std::shared_ptr<FieldState> s_;
    std::shared_ptr<TableDefState> table_;  // the stored table of a TableDef's field, else null
};

class Fields {
public:
    int Count() const;
    Field operator[](int index) const;
    Field operator[](const std::string& name) const;  // case-insensitive; 3265 if absent
    // Appends a new field (TableDef::CreateField) to a table definition's fields: kept with a table
    // definition not yet appended, added to the stored table at once otherwise (its rows read the
    // new field as Null). 3125 bad name, 3191 duplicate, 3190 too many, 3259 bad type or
    // attributes, 3001 bad size, 3047 a record too large; 3219 on a recordset's fields.
    void Append(const Field& field);
    // Deletes a field: from a table definition not yet appended at once; from a stored table in
    // one change, its values dropped from every row. 3265 no such field, 3303 a field a
    // relationship uses, 3280 one an index uses, 3264 the table's only field, 3211 while a
    // recordset on the table is open; 3219 on a recordset's fields.
    void Delete(const std::string& name);

    explicit Fields(std::shared_ptr<const std::vector<std::shared_ptr<FieldState>>> items,
                    std::string owner, std::shared_ptr<TableDefState> table = nullptr)
        : items_(std::move(items)), owner_(std::move(owner)), table_(std::move(table)) {}

private:
    Field withTable(Field field) const;  // links a stored table's field to its table
    std::shared_ptr<const std::vector<std::shared_ptr<FieldState>>> items_;
    std::string owner_;
    std::shared_ptr<TableDefState> table_;
};

// One field of an index, in key order.
struct IndexField {
    std::string name;
    bool descending = false;
    bool operator==(const IndexField&) const = default;
};

class Index {
public:
    std::string Name() const;
    // The index's fields as text: names joined by ";", each behind "+" or "-".
    std::string Fields() const;
    // The same as a list, in key order.
    std::vector<IndexField> FieldList() const;
    bool Unique() const;
    bool Primary() const;
    bool IgnoreNulls() const;
    bool Required() const;
    bool Foreign() const;

    // On a new index (TableDef::CreateIndex) until it is appended; a stored index refuses them (3219).
    void SetName(const std::string& name);
    // "A;B" or "+A;-B": names joined by ";", each optionally behind "+" (ascending) or "-".
    void SetFields(const std::string& fields);
    void SetFieldList(const std::vector<IndexField>& fields);
    void SetUnique(bool unique);
    // A primary key is stored unique and required.
    void SetPrimary(bool primary);
    void SetIgnoreNulls(bool ignoreNulls);
    void SetRequired(bool required);

    explicit Index(std::shared_ptr<IndexState> state) : s_(std::move(state)) {}

private:
    friend class Indexes;
    const IndexState& state() const;
    IndexState& newIndexState(const char* property);
    std::shared_ptr<IndexState> s_;
};

class Indexes {
public:
    int Count() const;
    Index operator[](int index) const;
    Index operator[](const std::string& name) const;
    // Appends a new index (TableDef::CreateIndex): kept with a table definition not yet appended
    // and created with it, built over the rows of a stored table at once. 3125 bad name, 3284 an
    // index of that name or with the same fields and properties, 3283 a second primary key, 3264
    // no fields, 3265 an unknown field, 3191 a field named twice, 3022 duplicate values in a
    // unique index, 3058 a Null in a primary key or required index; 3367 when appended already.
    void Append(const Index& index);
    // Appends each of `indexes` in turn, as Append does, a stored table's all built from one scan
    // of its rows; those before a refused one are appended.
    void Append(const std::vector<Index>& indexes);
    // Drops an index: 3265 no such index, 3303 one a relationship uses.
    void Delete(const std::string& name);

    explicit Indexes(std::shared_ptr<TableDefState> table) : t_(std::move(table)) {}

private:
    std::shared_ptr<TableDefState> t_;
};

class TableDef {
public:
    std::string Name() const;
    int32_t Attributes() const;
    bool IsSystem() const { return (Attributes() & tableattr::SystemObject) != 0; }
    tabrook::Fields Fields() const;
    tabrook::Indexes Indexes() const;
    // Rows as the table definition counts them.
    int64_t RecordCount() const;
    // A new field for Fields().Append: `type` a field type code, `size` the bytes of a Text or
    // Binary field (ignored for the other types).
    Field CreateField(const std::string& name = "", int type = 0, int32_t size = 0) const;
    // A new index for Indexes().Append.
    Index CreateIndex(const std::string& name = "") const;

    explicit TableDef(std::shared_ptr<TableDefState> state) : s_(std::move(state)) {}

private:
    friend class TableDefs;
    std::shared_ptr<TableDefState> s_;
};

class TableDefs {
public:
    int Count() const;
    TableDef operator[](int index) const;
    TableDef operator[](const std::string& name) const;  // case-insensitive; 3265 if absent
    // Creates the stored table of a new table definition (Database::CreateTableDef) with its
    // fields. 3125 bad name, 3010 a table or query of that name exists, 3264 no fields, 3047 a
    // record too large; 3367 when it was appended already.
    void Append(const TableDef& table);
    // Drops a table with its rows: 3265 no such table, 3033 an engine table, 3303 a table in a
    // relationship.
    void Delete(const std::string& name);
    // Raises what Append would raise for a new table called `name` before it writes anything:
    // 3125 a bad name, 3421 a character the file cannot hold, 3010 a table or query of that name.
    void CheckNewName(const std::string& name) const;

    explicit TableDefs(std::shared_ptr<DatabaseState> db) : db_(std::move(db)) {}

private:
    std::shared_ptr<DatabaseState> db_;
};

class Recordset {
public:
    bool Eof() const;
    bool Bof() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    int64_t RecordCount() const;
    tabrook::Fields Fields() const;
    Bookmark GetBookmark() const;
    void SetBookmark(const Bookmark& bookmark);
    void Close();

    // Editing: AddNew or Edit fills the copy buffer, Update stores it, CancelUpdate drops it.
    void AddNew();
    void Edit();
    void Update();
    void CancelUpdate();
    void Delete();
    // The bookmark of the record last added or changed.
    Bookmark LastModified() const;
    enum EditModeValue { dbEditNone = 0, dbEditInProgress = 1, dbEditAdd = 2 };
    int EditMode() const;

    // Table-type recordsets: the current index ("" for none) orders the records; Seek finds the
    // first record (op "=", ">=", ">") or the last one (op "<", "<=") whose key compares so with
    // the values given for the index's first fields; NoMatch() tells whether it failed, and then
    // the current record is unchanged. 3800 unknown index, 3251 not a table-type recordset,
    // 3019 Seek without an index, 3001 a bad op or too many values.
    std::string GetIndex() const;
    void SetIndex(const std::string& name);
    template <typename... V>
    void Seek(const std::string& op, const V&... key) {
        SeekKey(op, std::vector<Value>{Value(key)...});
    }
    void SeekKey(const std::string& op, const std::vector<Value>& key);
    bool NoMatch() const;

    explicit Recordset(std::shared_ptr<RecordsetState> state) : s_(std::move(state)) {}

private:
    RecordsetState& state() const;
    std::shared_ptr<RecordsetState> s_;
};

class Database {
public:
    std::string Name() const;
    tabrook::TableDefs TableDefs() const;
    // `source` is a table name or an SQL SELECT; `type` dbOpenTable (a table name only),
    // dbOpenDynaset or dbOpenSnapshot. A dynaset over one table's columns is editable; a snapshot,
    // or a query over several tables or grouping rows, refuses changes (3027). Any statement other
    // than a SELECT is refused with 3219 before it runs.
    Recordset OpenRecordset(const std::string& source, int type = dbOpenDynaset);
    // Runs an action or definition statement (INSERT, UPDATE, DELETE, SELECT ... INTO, CREATE,
    // ALTER, DROP) as one atomic change; a SELECT is refused with 3065. `options` is accepted for
    // the object model's signature and not used.
    void Execute(const std::string& sql, int options = 0);
    // The same with values for the statement's parameters, by name (case-insensitive): the names
    // its PARAMETERS clause declares (converted to the declared types), or any name that is no
    // field. A name with neither a field nor a value is 3061.
    using QueryParameters = std::vector<std::pair<std::string, Value>>;
    Recordset OpenRecordset(const std::string& sql, int type, const QueryParameters& parameters);
    void Execute(const std::string& sql, const QueryParameters& parameters, int options = 0);
    // The rows the last Execute inserted, changed or deleted (0 for a definition statement).
    int64_t RecordsAffected() const;
    // The plan the SQL engine chooses for a SELECT, one line a step ("scan [T]", "index ...").
    std::string ExplainQuery(const std::string& sql);
    // A new table definition for TableDefs().Append; nothing is stored until then.
    TableDef CreateTableDef(const std::string& name = "");
    // The database's relationships (engine/dao/relation.h).
    tabrook::Relations Relations() const;
    // A new relation for Relations().Append: `table` is the referenced table, `foreignTable` the
    // one holding the foreign key, `attributes` the relationattr bits (cascades, not enforced).
    Relation CreateRelation(const std::string& name = "", const std::string& table = "",
                            const std::string& foreignTable = "", int32_t attributes = 0);
    void Close();

    explicit Database(std::shared_ptr<DatabaseState> state) : s_(std::move(state)) {}

private:
    DatabaseState& state() const;
    std::shared_ptr<DatabaseState> s_;
};

class Workspace {
public:
    // exclusive: no other opener may share the file (always the case here); readOnly: no writes.
    Database OpenDatabase(const std::string& path, bool exclusive = true, bool readOnly = false);
    // Creates a new, empty database file (3204 when the file exists) and opens it.
    Database CreateDatabase(const std::string& path);

    // One level of transaction over every database open in the workspace: a nested BeginTrans
    // is refused (3003); CommitTrans and Rollback without a BeginTrans give 3034.
    void BeginTrans();
    void CommitTrans();
    void Rollback();
};

class DBEngine {
public:
    static DBEngine& instance();
    Workspace Workspaces(int index);
    Database OpenDatabase(const std::string& path, bool exclusive = true, bool readOnly = false);
    Database CreateDatabase(const std::string& path);
    // A compacted copy of the closed database `source` at `destination`, which must not exist
    // (3204); 3045 when the source is open. The source is only read.
    void CompactDatabase(const std::string& source, const std::string& destination);
    // Rebuilds the closed database at `path` from what reads (see engine/maint/repair_database.h);
    // the original is kept beside it. Returns the report, one line for each thing not kept as it was.
    std::vector<std::string> RepairDatabase(const std::string& path);
};

}  // namespace tabrook

#include "engine/dao/relation.h"

// Recordsets over a table: the table's rows in scan order (or, on a table-type recordset with a
// current index, in that index's order), one current record read on demand, and the copy buffer
// of AddNew / Edit stored by Update. Bookmarks are the rows' stored positions.
#include <algorithm>
#include <unordered_set>

#include "engine/dao/dao_state.h"
#include "engine/storage/index_lookup.h"
#include "engine/storage/index_tree.h"
#include "engine/storage/table_scan.h"
#include "engine/value/value_from_text.h"

namespace tabrook {
namespace {

// Opening a table lists its row ids in rows, and position picks one: -1 is before the first,
// rows.size() is past the last. Moves change only position; a row is fetched and decoded when a
// field is asked for, then reused while position stays the same. AddNew or Edit fill buffer and
// set editMode, field writes go to buffer, and Update stores it and ends the edit. With a current
// index, keys runs parallel to rows, so a change to one must be matched in the other.
constexpr int kObjectInvalid = 3420;
constexpr int kInputTableNotFound = 3078;
constexpr int kInvalidBookmark = 3159;
constexpr int kNotEditing = 3020;
constexpr int kRecordDeleted = 3167;
constexpr int kFieldTooSmall = 3163;
constexpr int kNoCurrentIndex = 3019;
constexpr int kNotTableType = 3251;
constexpr int kNotAnIndex = 3800;
constexpr int kReadOnly = 3027;

// The real index behind the logical index `name`, or none.
std::optional<size_t> realIndexNamed(const TableDefinition& def, const std::string& name, const CodePage& codePage) {
    // Callers treat a missing name differently: SetIndex and relistIndexOrder throw, while
    // recheckOpen falls back to the scan order.
    for (const LogicalIndexDefinition& logical : def.logicalIndexes)
        if (sameName(logical.name, name, codePage)) return logical.realIndex;
    return std::nullopt;
}

// High byte first: pointer 0x00000503 becomes the bytes 00 00 05 03. SetBookmark reads them in the
// same order, so the two must change together.
Bookmark bookmarkOf(RowId id) {
    const uint32_t pointer = id.pointer();
    return Bookmark{char(pointer >> 24), char(pointer >> 16), char(pointer >> 8), char(pointer)};
}

struct RowIdHash {
    size_t operator()(RowId id) const { return std::hash<uint32_t>()(id.pointer()); }
};

[[noreturn]] void noCurrentRecord() { throw EngineError(err::NoCurrentRecord, "there is no current record"); }

}  // namespace

// Brings the row list back in step once the database's generation has moved: vanished rows leave
// it, position follows its record, and an index order is rebuilt. Throws when the recordset is
// closed.
void RecordsetState::recheckOpen() {
    if (!open) throw EngineError(kObjectInvalid, "the recordset is closed");
    if (result) return;  // its rows are its own
    JetFile& jet = database->jet();
    if (generation == jet.generation()) return;
    // A rollback happened: keep only the rows that still exist, in their order.
    const auto live = listTableRows(jet.pager(), table->definition());
    const std::unordered_set<RowId, RowIdHash> present(live.begin(), live.end());
    std::vector<RowId> kept;
    int64_t newPosition = 0;
    bool currentGone = false;
    for (int64_t i = 0; i < int64_t(rows.size()); ++i) {
        // The new position is the number of rows kept before the current one. With rows A B C D,
        // position 2 and B gone, C moves to 1. If C is gone as well, position 1 names D and the
        // current record counts as deleted, the same state Delete leaves behind.
        if (i == position) {
            newPosition = int64_t(kept.size());
            currentGone = !present.count(rows[i]);
        }
        if (present.count(rows[i])) kept.push_back(rows[i]);
    }
    // The loop meets neither end position, so past-the-end and before-the-first are carried over
    // here.
    if (position >= int64_t(rows.size())) newPosition = int64_t(kept.size());
    if (position < 0) newPosition = -1;
    rows = std::move(kept);
    position = newPosition;
    currentDeleted = currentDeleted || currentGone;
    // A bookmark to a row that no longer exists must not be handed out by LastModified.
    if (lastModified && !present.count(*lastModified)) lastModified.reset();
    dropCachedRow();
    generation = jet.generation();
    if (!indexName.empty()) {
        if (realIndexNamed(table->definition(), indexName, jet.codePage()))
            relistIndexOrder(*this);
        else
        {  // the index went with the rollback: the scan order stays
            indexName.clear();
            keys.clear();
        }
    }
}

// Rebuilds rows and keys together from the current index and the table scan, keeping the current
// record current wherever it lands. Run after a change that can move rows within the index; it
// reads the whole index and table each time.
void relistIndexOrder(RecordsetState& rs) {
    JetFile& jet = rs.database->jet();
    const TableDefinition& def = rs.table->definition();
    const auto real = realIndexNamed(def, rs.indexName, jet.codePage());
    if (!real) throw EngineError(kNotAnIndex, "\"" + rs.indexName + "\" is not an index of table \"" + def.name + "\"");
    // Taken as a row id before rows is replaced, because a position means nothing in the new
    // order.
    const std::optional<RowId> current =
        rs.hasCurrent() ? std::optional<RowId>(rs.rows[rs.position]) : std::nullopt;
    const auto entries = walkIndex(jet.pager(), def.realIndexes[*real].rootPage, {def.name, -1});
    std::unordered_set<RowId, RowIdHash> indexed;
    for (const IndexEntry& entry : entries) indexed.insert(entry.row());
    std::vector<RowId> rows;
    std::vector<std::vector<uint8_t>> keys;
    // Rows the index skips (all-Null keys of an IgnoreNulls index) come first, as Nulls sort.
    for (RowId id : listTableRows(jet.pager(), def))
        if (!indexed.count(id)) rows.push_back(id), keys.emplace_back();
    for (const IndexEntry& entry : entries) {
        rows.push_back(entry.row());
        keys.emplace_back(entry.key().begin(), entry.key().end());
    }
    // Both tests need the old row count, so they come before the assignment below.
    const bool before = rs.position < 0, after = rs.position >= int64_t(rs.rows.size());
    rs.rows = std::move(rows);
    rs.keys = std::move(keys);
    if (current) {
        // When the row is no longer listed, find returns rows.size(), which puts the recordset
        // past its end.
        rs.position = int64_t(rs.rows.find(*current));
    } else if (before) {
        rs.position = -1;
    } else if (after) {
        rs.position = int64_t(rs.rows.size());
    }
    // The cached row is matched by position alone, and the same position may now name another row.
    rs.dropCachedRow();
}

// Gives the stored row even while an edit is open: Edit fills the buffer from it and FieldSize
// measures it.
const RowDecoder& RecordsetState::currentRow() {
    checkOpen();
    return loadedRow();
}

// Fetches and decodes the current record unless the row at this position is loaded already. Code
// that changes rows or stored data without moving position must therefore call dropCachedRow.
const RowDecoder& RecordsetState::loadRow() {
    if (currentDeleted) throw EngineError(kRecordDeleted, "the current record was deleted");
    if (!hasCurrent()) noCurrentRecord();
    if (loadedPosition != position) {
        JetFile& jet = database->jet();
        const TableDefinition& def = table->definition();
        if (!decoder) decoder = std::make_unique<RowDecoder>(def, jet.codePage(), jet.pager());
        uint32_t page = 0;
        // Matches no real position, so if the fetch or the decoding throws, a half-loaded row is
        // not taken for the current one on the next call.
        loadedPosition = -2;
        const auto bytes = fetchTableRow(jet.pager(), def, rows[position], rowPage, page);
        decoder->load(bytes, page);  // separate statements: `page` is set by fetchTableRow
        loadedPosition = position;
    }
    return *decoder;
}

// Reads from one of three places: a query's held rows, the copy buffer while an edit is open, or
// else the stored row.
Value RecordsetState::fieldValue(size_t column) {
    checkOpen();
    if (result) {
        if (!hasCurrent()) noCurrentRecord();
        return result->rows.at(position).at(column);
    }
    // Comes before the current-record checks in loadRow, so after AddNew fields can be read even
    // in an empty recordset.
    if (editMode != Recordset::dbEditNone) return buffer.at(column);
    return loadedRow().value(column);
}

// A source that names a table opens over that table; any other text goes to openSqlRecordset,
// except for the table type, which accepts only a table name.
Recordset Database::OpenRecordset(const std::string& source, int type) {
    if (type != dbOpenTable && type != dbOpenDynaset && type != dbOpenSnapshot)
        throw EngineError(err::InvalidArgument, "recordset type " + std::to_string(type) + " is not supported");
    const CodePage& codePage = state().jet().codePage();
    std::shared_ptr<TableDefState> table;
    for (const auto& candidate : s_->tableList())
        if (sameName(candidate->entry.name, source, codePage)) table = candidate;
    if (!table && type != dbOpenTable) return openSqlRecordset(s_, source, type);
    if (!table) throw EngineError(kInputTableNotFound, "cannot find the table \"" + source + "\"");

    auto rs = std::make_shared<RecordsetState>();
    rs->database = s_;
    rs->table = table;
    table->addRecordset(rs);
    JetFile& jet = s_->jet();
    rs->rows = listTableRows(jet.pager(), table->definition());
    rs->type = type;
    rs->readOnly = type == dbOpenSnapshot;
    // Marks the row list as current, so recheckOpen leaves it alone until the generation moves.
    rs->generation = jet.generation();
    auto fields = std::make_shared<FieldList>();
    // Each recordset gets its own copies of the table's fields, bound to it, so that GetValue and
    // SetValue reach this recordset's current record.
    for (const auto& field : *table->fields()) {
        auto bound = std::make_shared<FieldState>(*field);
        bound->bindTo(rs);
        fields->push_back(std::move(bound));
    }
    rs->fields = std::move(fields);
    return Recordset(rs);
}

RecordsetState& Recordset::state() const {
    if (!s_) throw EngineError(kObjectInvalid, "the recordset object is not set");
    s_->checkOpen();
    return *s_;
}

bool Recordset::Eof() const {
    auto& s = state();
    // Called only when position has run off the rows held so far; the size is read again
    // afterwards because more rows may have arrived.
    if (s.position >= static_cast<int64_t>(s.rows.size())) s.fetchAll();
    return s.rows.empty() || s.position >= static_cast<int64_t>(s.rows.size());
}

// An empty recordset is at Bof and Eof at once, whatever position holds.
bool Recordset::Bof() const {
    auto& s = state();
    return s.rows.empty() || s.position < 0;
}

void Recordset::MoveFirst() {
    auto& s = state();
    if (s.rows.empty()) noCurrentRecord();
    s.position = 0;
    s.currentDeleted = false;
}

void Recordset::MoveLast() {
    auto& s = state();
    // The last row is known only after every row is in, so this comes before the size is used.
    s.fetchAll();
    if (s.rows.empty()) noCurrentRecord();
    s.position = static_cast<int64_t>(s.rows.size()) - 1;
    s.currentDeleted = false;
}

// Delete leaves position on the following record. With A B C and B deleted, the list is A C and
// position 1 already names C, so the first MoveNext only clears the flag. If the last record was
// deleted, position equals the size and the recordset is at Eof.
void Recordset::MoveNext() {
    auto& s = state();
    if (s.currentDeleted) {
        s.currentDeleted = false;  // the next record already sits at this position
        return;
    }
    if (Eof()) noCurrentRecord();
    ++s.position;
}

// After a delete, position names the following record, so one step back reaches the record before
// the deleted one. From position 0 this gives -1, which is Bof.
void Recordset::MovePrevious() {
    auto& s = state();
    if (s.currentDeleted) {
        s.currentDeleted = false;
        --s.position;
        return;
    }
    if (Bof()) noCurrentRecord();
    --s.position;
}

// Counts the rows held now and fetches none; MoveLast first brings in the rest.
int64_t Recordset::RecordCount() const { return static_cast<int64_t>(state().rows.size()); }

tabrook::Fields Recordset::Fields() const {
    return tabrook::Fields(state().fields, s_->table ? s_->table->entry.name : std::string());
}

Bookmark Recordset::GetBookmark() const {
    auto& s = state();
    if (!s.hasCurrent()) noCurrentRecord();
    return bookmarkOf(s.rows[s.position]);
}

// Looks the row up by id, so over a table a bookmark stays good when an index reorders the rows. A
// wrong length or an unlisted id throws and leaves position where it was.
void Recordset::SetBookmark(const Bookmark& bookmark) {
    auto& s = state();
    if (bookmark.size() == 4) {
        uint32_t pointer = 0;
        // The cast to uint8_t matters where char is signed: a byte such as 0x83 would otherwise
        // widen to 0xFFFFFF83 and overwrite the bytes already shifted in.
        for (char c : bookmark) pointer = (pointer << 8) | static_cast<uint8_t>(c);
        const RowId id = RowId::fromPointer(pointer);
        if (const size_t found = s.rows.find(id); found < s.rows.size()) {
            s.position = int64_t(found);
            s.currentDeleted = false;
            return;
        }
    }
    throw EngineError(kInvalidBookmark, "the bookmark names no record of this recordset");
}

// Goes round state() so that closing twice, or closing an unset object, does nothing instead of
// throwing.
void Recordset::Close() {
    if (!s_) return;
    s_->open = false;
    s_->dropCachedRow();
    s_->rows.clear();
    s_->buffer.clear();
}

// Must run before table is used for a change, since a query's recordset holds result rows instead.
void RecordsetState::checkUpdatable() {
    if (readOnly || result)
        throw EngineError(kReadOnly, type == dbOpenSnapshot ? "a snapshot cannot be changed"
                                                            : "this recordset's query cannot be changed (it reads "
                                                              "more than one table, or groups or merges rows)");
}

// Starts a record of Nulls with one slot per table column, in descriptor order, which is how
// columnIndex addresses the buffer. Nothing is stored and position does not move until Update.
void Recordset::AddNew() {
    auto& s = state();
    s.checkUpdatable();
    const auto& columns = s.table->definition().columns;
    s.buffer.assign(columns.size(), Value());
    // A Boolean field holds no Null here; setFieldValue turns Null into false for the same reason.
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].type == DataType::Boolean) s.buffer[i] = Value::boolean(false);
    s.editMode = dbEditAdd;
}

// Copies the whole stored row into the buffer, so Update can write all columns although the caller
// sets only some.
void Recordset::Edit() {
    auto& s = state();
    s.checkUpdatable();
    const RowDecoder& row = s.currentRow();
    const size_t columns = s.table->definition().columns.size();
    // Collected apart from the buffer, so a value that fails to decode leaves the earlier buffer
    // and edit mode as they were.
    std::vector<Value> values;
    values.reserve(columns);
    for (size_t i = 0; i < columns; ++i) values.push_back(row.value(i));
    s.buffer = std::move(values);
    s.editMode = dbEditInProgress;
}

void Recordset::CancelUpdate() {
    auto& s = state();
    if (s.editMode == dbEditNone) throw EngineError(kNotEditing, "CancelUpdate without AddNew or Edit");
    s.editMode = dbEditNone;
    s.buffer.clear();
}

// Stores the buffer as a new row or over the current one. If the change throws, editMode and
// buffer are still set, so the caller can correct a value and call Update again, or give up with
// CancelUpdate.
void Recordset::Update() {
    auto& s = state();
    if (s.editMode == dbEditNone) throw EngineError(kNotEditing, "Update without AddNew or Edit");
    JetFile& jet = s.database->jet();
    const TableDefState& table = *s.table;
    RowId id{};
    if (s.editMode == dbEditAdd) {
        jet.change([&] { id = jet.store(table.entry.tdefPage(), table.entry.name).insert(s.buffer); });
        s.checkOpen();
        // Keys gets no entry here; with a current index, relistIndexOrder below rebuilds both
        // lists.
        s.rows.push_back(id);
    } else {
        if (!s.hasCurrent()) noCurrentRecord();
        id = s.rows[s.position];
        jet.change([&] { jet.store(table.entry.tdefPage(), table.entry.name).update(id, s.buffer); });
        s.checkOpen();
    }
    // An edit changes the stored bytes while position stays the same, so the cached row would be
    // out of date.
    s.dropCachedRow();
    if (!s.indexName.empty()) {
        relistIndexOrder(s);
        // The edit may have changed the key: a row that goes from key 3 to key 9 moves down the
        // list, and position follows it. This reads editMode, so the mode is reset only
        // afterwards.
        if (s.editMode == dbEditInProgress) s.position = int64_t(s.rows.find(id));
    }
    s.lastModified = id;
    s.editMode = dbEditNone;
    s.buffer.clear();
}

// Removes the current record and leaves position on the one after it, flagged by currentDeleted.
// Until a move clears the flag, reading a field or deleting again throws.
void Recordset::Delete() {
    auto& s = state();
    s.checkUpdatable();
    // An open AddNew or Edit is dropped; fieldValue ignores the buffer once the mode is reset.
    if (s.editMode != dbEditNone) s.editMode = dbEditNone;
    if (s.currentDeleted) throw EngineError(kRecordDeleted, "the current record was deleted already");
    if (!s.hasCurrent()) noCurrentRecord();
    JetFile& jet = s.database->jet();
    const RowId id = s.rows[s.position];
    jet.change([&] { jet.store(s.table->entry.tdefPage(), s.table->entry.name).remove(id); });
    s.checkOpen();
    // Searches by id instead of reusing the old position, because checkOpen may have altered the
    // list.
    if (const size_t found = s.rows.find(id); found < s.rows.size()) {
        s.position = int64_t(found);
        s.rows.erase(found);
        // Keys is empty without a current index. The remaining entries keep their order, so no
        // relisting is needed.
        if (!s.keys.empty()) s.keys.erase(s.keys.begin() + s.position);
        s.currentDeleted = true;
    }
    s.dropCachedRow();
}

Bookmark Recordset::LastModified() const {
    auto& s = state();
    if (!s.lastModified) throw EngineError(kInvalidBookmark, "no record was added or changed yet");
    return bookmarkOf(*s.lastModified);
}

int Recordset::EditMode() const { return state().editMode; }

std::string Recordset::GetIndex() const { return state().indexName; }

// An empty name returns to the scan order and keeps the current record; an index name reorders the
// rows and goes to the first one.
void Recordset::SetIndex(const std::string& name) {
    auto& s = state();
    if (s.type != dbOpenTable || !s.table)
        throw EngineError(kNotTableType, "only a table-type recordset has a current index");
    if (name.empty()) {
        s.indexName.clear();
        s.keys.clear();
        const std::optional<RowId> current = s.hasCurrent() ? std::optional<RowId>(s.rows[s.position]) : std::nullopt;
        s.rows = listTableRows(s.database->jet().pager(), s.table->definition());
        if (current) s.position = int64_t(s.rows.find(*current));
        s.dropCachedRow();
        return;
    }
    const TableDefinition& def = s.table->definition();
    if (!realIndexNamed(def, name, s.database->jet().codePage()))
        throw EngineError(kNotAnIndex, "\"" + name + "\" is not an index of table \"" + def.name + "\"");
    // Keeps the name as the table spells it, not as the caller typed it, so GetIndex returns the
    // stored form.
    for (const LogicalIndexDefinition& logical : def.logicalIndexes)
        if (sameName(logical.name, name, s.database->jet().codePage())) s.indexName = logical.name;
    relistIndexOrder(s);
    // Replaces the position relistIndexOrder has just restored.
    s.position = 0;  // the first record in the new order (Eof when there is none)
    s.currentDeleted = false;
}

// Finds a row by the leading fields of the current index with binary searches over keys, without
// reading the index again. Fewer values than the index has fields are allowed and match on those
// fields alone.
void Recordset::SeekKey(const std::string& op, const std::vector<Value>& key) {
    auto& s = state();
    if (s.type != dbOpenTable) throw EngineError(kNotTableType, "Seek needs a table-type recordset");
    if (s.indexName.empty()) throw EngineError(kNoCurrentIndex, "Seek needs a current index (SetIndex)");
    if (op != "=" && op != ">=" && op != ">" && op != "<=" && op != "<")
        throw EngineError(err::InvalidArgument, "\"" + op + "\" is not a Seek comparison (=, >=, >, <=, <)");
    JetFile& jet = s.database->jet();
    const TableDefinition& def = s.table->definition();
    // The dereference needs indexName to name an existing index: SetIndex stores no other name,
    // and recheckOpen clears it when the index is gone.
    const RealIndexDefinition& real = def.realIndexes.at(*realIndexNamed(def, s.indexName, jet.codePage()));
    if (key.empty() || key.size() > real.columns.size())
        throw EngineError(err::InvalidArgument, "index \"" + s.indexName + "\" takes 1 to " +
                                                    std::to_string(real.columns.size()) + " key values");
    std::vector<Value> converted;
    // Values pair with the index's fields by place, and each is converted to its field's type so
    // that it encodes as the stored keys do.
    for (size_t i = 0; i < key.size(); ++i) {
        const ColumnDefinition* column = def.columnByNumber(real.columns[i].columnNumber);
        converted.push_back(key[i].isNull() ? Value() : convertValue(key[i], column->type, column->name));
    }
    const IndexKey prefix = encodeKeyPrefix(def, real, converted, jet.codePage());
    // Only rows with an entry take part; their keys ascend.
    const auto first = std::find_if(s.keys.begin(), s.keys.end(), [](const auto& k) { return !k.empty(); });
    auto cmp = [&](const std::vector<uint8_t>& k) { return comparePrefix(k, prefix); };
    // atLeast is the first key not before the prefix, above the first key after it. For keys 10 20
    // 20 30, seeking 20 gives places 1 and 3: "=" and ">=" take 1, ">" takes 3, "<=" takes 2 and
    // "<" takes 0. Seeking 25 gives 3 for both, so "=" finds nothing.
    const auto atLeast = std::partition_point(first, s.keys.end(), [&](const auto& k) { return cmp(k) < 0; });
    const auto above = std::partition_point(atLeast, s.keys.end(), [&](const auto& k) { return cmp(k) <= 0; });
    auto found = s.keys.end();
    if (op == "=") found = atLeast != above ? atLeast : s.keys.end();
    else if (op == ">=") found = atLeast;
    else if (op == ">") found = above;
    else if (op == "<=") found = above != first ? above - 1 : s.keys.end();
    else if (op == "<") found = atLeast != first ? atLeast - 1 : s.keys.end();
    s.noMatch = found == s.keys.end();
    // A failed seek leaves the current record as it was.
    if (s.noMatch) return;
    // Counted from the start of keys, not from first, because rows without an entry take up places
    // in rows too.
    s.position = found - s.keys.begin();
    s.currentDeleted = false;
}

bool Recordset::NoMatch() const { return state().noMatch; }

Value Field::GetValue() const {
    const FieldState& field = state();
    RecordsetState* rs = field.boundRecordset();
    if (!rs) throw EngineError(3219, "field \"" + field.name + "\" has no value outside a recordset");
    return rs->fieldValue(field.columnIndex);
}

namespace {

// Checks `value` for the field and stores it in the copy buffer; a value already of the field's
// kind is checked where it is and copied (or moved, when `value` may be taken) once.
template <typename V>
void setFieldValue(const FieldState& field, V&& value) {
    RecordsetState* rs = field.boundRecordset();
    if (!rs) throw EngineError(3219, "field \"" + field.name + "\" has no value outside a recordset");
    rs->checkOpen();
    if (rs->editMode == Recordset::dbEditNone)
        throw EngineError(kNotEditing, "field \"" + field.name + "\" can be set only after AddNew or Edit");
    // Null needs no conversion except for a Boolean field, where it has to become false.
    const bool asGiven = value.isNull() ? field.type != DataType::Boolean : value.kind() == kindOfType(field.type);
    Value converted;
    if (!asGiven) {
        converted = convertValue(value, field.type, field.name);
        if (field.type == DataType::Boolean && converted.isNull()) converted = Value::boolean(false);
    }
    // A reference, so checking the length costs no copy.
    const Value& checked = asGiven ? value : converted;
    // Text is measured as encoded in the database's code page, not as held in memory, because the
    // field's size limits the stored form.
    if ((field.type == DataType::Text || field.type == DataType::Binary) && !checked.isNull()) {
        const size_t length = field.type == DataType::Text
                                  ? rs->database->jet().codePage().encodedLength(checked.asText())
                                  : checked.asBinary().size();
        if (length > static_cast<size_t>(field.size))
            throw EngineError(kFieldTooSmall, "the value for field \"" + field.name + "\" is longer than its size " +
                                                  std::to_string(field.size));
    }
    Value& slot = rs->buffer.at(field.columnIndex);
    // The caller's value is moved from only here, after all checks, so a rejected value stays
    // intact and the slot keeps its old content.
    if (asGiven) slot = std::forward<V>(value);
    else slot = std::move(converted);
}

}  // namespace

void Field::SetValue(const Value& value) { setFieldValue(state(), value); }

void Field::SetValue(Value&& value) { setFieldValue(state(), std::move(value)); }

// Over a table this measures the stored row, so a value set but not yet saved by Update does not
// count.
int64_t Field::FieldSize() const {
    RecordsetState* rs = state().boundRecordset();
    if (!rs) throw EngineError(3219, "field \"" + state().name + "\" has no value outside a recordset");
    if (rs->result) return resultValueSize(*rs, state().columnIndex);
    return static_cast<int64_t>(rs->currentRow().dataLength(state().columnIndex));
}

}  // namespace tabrook

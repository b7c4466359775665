// Recordsets over a table: the table's rows in scan order, one current record, its values read
// on demand. Bookmarks are the rows' stored positions.
#include <algorithm>

#include "engine/dao/dao_state.h"
#include "engine/storage/table_scan.h"

namespace tabrook {
namespace {

constexpr int kObjectInvalid = 3420;
constexpr int kInputTableNotFound = 3078;
constexpr int kInvalidBookmark = 3159;

Bookmark bookmarkOf(RowId id) {
    const uint32_t pointer = id.pointer();
    return Bookmark{char(pointer >> 24), char(pointer >> 16), char(pointer >> 8), char(pointer)};
}

}  // namespace

void RecordsetState::checkOpen() const {
    if (!open) throw EngineError(kObjectInvalid, "the recordset is closed");
    if (!database->file) throw EngineError(kObjectInvalid, "the recordset's database is closed");
}

const RowDecoder& RecordsetState::currentRow() {
    checkOpen();
    if (position < 0 || position >= static_cast<int64_t>(rows.size()))
        throw EngineError(err::NoCurrentRecord, "there is no current record");
    if (loadedPosition != position) {
        JetFile& jet = database->jet();
        const TableDefinition& def = table->definition();
        if (!decoder) decoder = std::make_unique<RowDecoder>(def, jet.codePage(), jet.pager());
        uint32_t page = 0;
        loadedPosition = -2;
        decoder->load(fetchTableRow(jet.pager(), def, rows[position], rowPage, page), page);
        loadedPosition = position;
    }
    return *decoder;
}

Recordset Database::OpenRecordset(const std::string& source, int type) {
    if (type != dbOpenTable && type != dbOpenDynaset && type != dbOpenSnapshot)
        throw EngineError(err::InvalidArgument, "recordset type " + std::to_string(type) + " is not supported");
    const CodePage& codePage = state().jet().codePage();
    std::shared_ptr<TableDefState> table;
    for (const auto& candidate : s_->tables)
        if (sameName(candidate->entry.name, source, codePage)) table = candidate;
    if (!table) throw EngineError(kInputTableNotFound, "cannot find the table \"" + source + "\"");

    auto rs = std::make_shared<RecordsetState>();
    rs->database = s_;
    rs->table = table;
    JetFile& jet = s_->jet();
    rs->rows = listTableRows(jet.pager(), table->definition());
    auto fields = std::make_shared<FieldList>();
    for (const auto& field : *table->fields()) {
        auto bound = std::make_shared<FieldState>(*field);
        bound->recordset = rs;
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
    return s.rows.empty() || s.position >= static_cast<int64_t>(s.rows.size());
}

bool Recordset::Bof() const {
    auto& s = state();
    return s.rows.empty() || s.position < 0;
}

void Recordset::MoveFirst() {
    auto& s = state();
    if (s.rows.empty()) throw EngineError(err::NoCurrentRecord, "there is no current record");
    s.position = 0;
}

void Recordset::MoveLast() {
    auto& s = state();
    if (s.rows.empty()) throw EngineError(err::NoCurrentRecord, "there is no current record");
    s.position = static_cast<int64_t>(s.rows.size()) - 1;
}

void Recordset::MoveNext() {
    auto& s = state();
    if (Eof()) throw EngineError(err::NoCurrentRecord, "there is no current record");
    ++s.position;
}

void Recordset::MovePrevious() {
    auto& s = state();
    if (Bof()) throw EngineError(err::NoCurrentRecord, "there is no current record");
    --s.position;
}

int64_t Recordset::RecordCount() const { return static_cast<int64_t>(state().rows.size()); }

tabrook::Fields Recordset::Fields() const { return tabrook::Fields(state().fields, s_->table->entry.name); }

Bookmark Recordset::GetBookmark() const {
    auto& s = state();
    if (s.position < 0 || s.position >= static_cast<int64_t>(s.rows.size()))
        throw EngineError(err::NoCurrentRecord, "there is no current record");
    return bookmarkOf(s.rows[s.position]);
}

void Recordset::SetBookmark(const Bookmark& bookmark) {
    auto& s = state();
    if (bookmark.size() == 4) {
        uint32_t pointer = 0;
        for (char c : bookmark) pointer = (pointer << 8) | static_cast<uint8_t>(c);
        const RowId id = RowId::fromPointer(pointer);
        auto found = std::find(s.rows.begin(), s.rows.end(), id);
        if (found != s.rows.end()) {
            s.position = found - s.rows.begin();
            return;
        }
    }
    throw EngineError(kInvalidBookmark, "the bookmark names no record of this recordset");
}

void Recordset::Close() {
    if (!s_) return;
    s_->open = false;
    s_->decoder.reset();
    s_->rowPage.reset();
    s_->rows.clear();
}

Value Field::GetValue() const {
    auto rs = state().recordset.lock();
    if (!rs) throw EngineError(3219, "field \"" + state().name + "\" has no value outside a recordset");
    return rs->currentRow().value(state().columnIndex);
}

int64_t Field::FieldSize() const {
    auto rs = state().recordset.lock();
    if (!rs) throw EngineError(3219, "field \"" + state().name + "\" has no value outside a recordset");
    return static_cast<int64_t>(rs->currentRow().dataLength(state().columnIndex));
}

}  // namespace tabrook

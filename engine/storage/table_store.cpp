// TableStore: row placement, long values and overflow rows.
#include "engine/storage/table_store.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <random>

#include "engine/storage/bytes.h"
#include "engine/storage/data_page.h"
#include "engine/storage/data_page_writer.h"
#include "engine/storage/long_value.h"
#include "engine/storage/long_value_writer.h"
#include "engine/storage/required_fields.h"
#include "engine/storage/row_decoder.h"
#include "engine/storage/row_encoder.h"
#include "engine/storage/table_scan.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

// Inserts, changes, deletes and reads the rows of one table, keeping data pages, long-value rows,
// indexes and the counters on the tdef page in step. Insert and update first check required
// fields, encode the row, and ask the indexes and rules; only then do they touch pages, so a
// refusal by these checks leaves the stored row as it was. A row keeps its RowId when it outgrows
// its page, because its home slot then points to the new place. The current insert page and the
// long-value page state are kept between calls.
constexpr size_t kRowCountOffset = 0x0C;
constexpr size_t kAutoNumberOffset = 0x10;
// What a moved row leaves in its home slot: the target's RowId packed into one 32-bit number.
constexpr size_t kPointerRowLength = 4;

// Entries are matched by column number, not by position in table.columns. A long-value column
// without an entry is reported as damage, since there are no maps to place its data with.
const LongValueColumnMaps& mapsOf(const TableDefinition& table, const ColumnDefinition& column) {
    for (const auto& maps : table.longValueMaps)
        if (maps.columnNumber == column.number) return maps;
    raiseDamage({table.name, table.tdefPage},
                "column \"" + column.name + "\" has no long-value pages");
}

// The result points into `value` or into `scratch`, so both must outlive it, and the next call
// with the same `scratch` may overwrite it. Text is turned into code page bytes first, so its size
// is the stored size, not the UTF-8 one.
std::span<const uint8_t> asBytes(const Value& value, std::vector<uint8_t>& scratch,
                                 const CodePage& codePage) {
    if (value.kind() == Value::Kind::Binary) return value.asBinary();
    const std::string bytes = codePage.encode(value.asText());
    scratch.assign(bytes.begin(), bytes.end());
    return scratch;
}

// A random (version 4) GUID for a generated Replication ID.
Guid newGuid() {
    static std::mt19937_64 random{std::random_device{}()};
    Guid guid;
    // Two 64-bit draws fill the 16 bytes, eight from each, low byte first.
    for (size_t i = 0; i < 16; i += 8) {
        const uint64_t bits = random();
        for (size_t k = 0; k < 8; ++k) guid.bytes[i + k] = static_cast<uint8_t>(bits >> (8 * k));
    }
    // Data3 lies low byte first in bytes 6 and 7, so its high nibble is in byte 7: 0xA3 becomes
    // 0x43.
    guid.bytes[7] =
        static_cast<uint8_t>((guid.bytes[7] & 0x0F) | 0x40);  // Data3's high nibble: version 4
    // The top two bits become binary 10, the standard GUID variant: 0xFF turns into 0xBF and 0x00
    // into 0x80.
    guid.bytes[8] = static_cast<uint8_t>((guid.bytes[8] & 0x3F) | 0x80);
    return guid;
}

}  // namespace

TableStore::TableStore(PageSpace& space, TableDefinition& table, const CodePage& codePage)
    : space_(space), table_(table), codePage_(codePage), indexes_(space, table, codePage) {}

// Long-value columns become their stored fields: placeholders of the right size when only
// measuring, the real fields (their rows written) when `write` is set.
std::vector<Value> TableStore::storedFields(std::vector<Value> values, bool write) {
    std::vector<uint8_t> scratch;
    for (size_t i = 0; i < table_.columns.size(); ++i) {
        const ColumnDefinition& column = table_.columns[i];
        if (!column.isLongValue() || values[i].isNull()) continue;
        const auto data = asBytes(values[i], scratch, codePage_);
        // Checked in the measuring pass too, so an oversized value is refused before any
        // long-value row is written.
        if (data.size() > kLongValueMaxLength)
            throw EngineError(3047,
                              "the value for field \"" + column.name + "\" is larger than 1 GB");
        if (write) {
            // The last argument is this column's own entry in longValuePages_, which stays in the
            // store from one call to the next.
            values[i] = Value::binary(writeLongValue(space_, mapsOf(table_, column), data, site(),
                                                     longValuePages_[column.number]));
        } else {
            // Only the length matters here: encodeRow must see a row of the same size as the real
            // one to find out whether it fits.
            std::vector<uint8_t> placeholder(longValueFieldSize(data.size()), 0);
            values[i] = Value::binary(std::move(placeholder));
        }
    }
    return values;
}

// Looks at the values, not just the columns: a row whose long-value fields are all Null takes the
// cheaper path with a single encoding.
bool TableStore::hasLongValueData(const std::vector<Value>& values) const {
    for (size_t i = 0; i < table_.columns.size(); ++i)
        if (table_.columns[i].isLongValue() && !values[i].isNull()) return true;
    return false;
}

// The row's bytes; with long values, every error is found on placeholders before any is written.
// `beforeWriting` runs once the values are known to fit, before the first change.
std::vector<uint8_t> TableStore::encodeChecked(const std::vector<Value>& values,
                                               const std::function<void()>& beforeWriting) {
    if (!hasLongValueData(values)) {
        std::vector<uint8_t> row = encodeRow(table_, values, codePage_);
        beforeWriting();
        return row;
    }
    // The encoded row is thrown away; the call is made for the errors it can raise.
    encodeRow(table_, storedFields(values, false), codePage_);
    // The last point at which the callback can refuse the row with no long value written.
    beforeWriting();
    return encodeRow(table_, storedFields(values, true), codePage_);
}

// Copies the counters from table_ to the first tdef page, so table_ must be brought up to date
// before the call.
void TableStore::writeCounts() {
    PageBytes& page = space_.pager().modify(table_.tdefPage);
    writeU32(page.data() + kRowCountOffset, table_.rowCount);
    writeU32(page.data() + kAutoNumberOffset, table_.autoNumber);
}

// Puts a row on the table's current insert page, or on a new page when it does not fit.
RowId TableStore::placeRow(std::span<const uint8_t> row, uint16_t flags) {
    Pager& pager = space_.pager();
    // With no page remembered from an earlier call, the last page in the table's free map is
    // tried.
    if (!insertPage_) {
        const auto pages = space_.pagesInMap(table_.freeMap, site());
        if (!pages.empty()) insertPage_ = pages.back();
    }
    // Just one candidate is tested. If this row does not fit, the page leaves the free map, even
    // if a shorter row still would, and a new page is taken instead of trying the map's other
    // pages.
    if (insertPage_ && !canAddRow(*pager.page(*insertPage_, site()), row.size())) {
        space_.markInMap(table_.freeMap, *insertPage_,
                         false);  // full: no longer a place for inserts
        insertPage_.reset();
    }
    if (!insertPage_) {
        const uint32_t number = space_.allocatePage();
        // Formatting stamps the page with the table's tdefPage, the owner that the scans compare.
        // The owned map makes the scans find the page, and the free map offers it to later
        // inserts.
        formatDataPage(pager.modify(number), table_.tdefPage);
        space_.markInMap(table_.ownedMap, number, true);
        space_.markInMap(table_.freeMap, number, true);
        insertPage_ = number;
    }
    // `flags` is 0 for a row in its home slot and kSlotMoved for one reached through a pointer,
    // which keeps scans from listing it twice.
    const uint8_t slot = addRow(pager.modify(*insertPage_), row, flags);
    return {*insertPage_, slot};
}

RowId TableStore::insert(const std::vector<Value>& given) {
    if (given.size() != table_.columns.size())
        throw EngineError(err::InvalidArgument, "a row of \"" + table_.name + "\" needs " +
                                                    std::to_string(table_.columns.size()) +
                                                    " values");
    // The caller's values are copied only when a generated value must be filled in.
    std::vector<Value> filled;
    const auto valueAt = [&](size_t i) -> Value& {
        if (filled.empty()) filled = given;
        return filled[i];
    };
    // Worked on as a local, so an insert that fails leaves table_.autoNumber alone. From 5, a Null
    // gets 6; a given 10 raises the counter to 10, so the next Null gets 11; a given 3 changes
    // nothing.
    uint32_t counter = table_.autoNumber;
    for (size_t i = 0; i < table_.columns.size(); ++i) {
        if (table_.columns[i].isGeneratedGuid() && given[i].isNull())
            valueAt(i) = Value::guid(newGuid());
        if (!table_.columns[i].isAutoIncrement()) continue;
        if (given[i].isNull()) {
            // This is the largest signed 32-bit value; one more would turn negative in the Long
            // column.
            if (counter == 0x7FFFFFFF)
                throw EngineError(err::Overflow,
                                  "the counter of \"" + table_.name + "\" is exhausted");
            valueAt(i) = Value::longInt(static_cast<int32_t>(++counter));
        } else if (given[i].kind() == Value::Kind::Long &&
                   given[i].asLong() > static_cast<int32_t>(counter)) {
            counter = static_cast<uint32_t>(given[i].asLong());
        }
    }
    const std::vector<Value>& values = filled.empty() ? given : filled;
    checkRequiredFields(table_, values);
    // Taken from the completed row, so generated counters and GUIDs reach the index check as well.
    const std::vector<Value> keys = indexes_.keyValues(values);
    // The checks before writing reach their inputs through one reference, so that the callback
    // holds them without allocating.
    struct Checks {
        const std::vector<Value>& keys;
        const std::vector<Value>& values;
        bool withRules;
        // Set inside the callback, then handed to indexes_.inserted once the row has its id.
        CheckedInsert result;
    } checks{keys, values, ruled(), {}};
    const std::vector<uint8_t> row = encodeChecked(values, [this, &checks] {
        checks.result = indexes_.checkInsert(checks.keys);
        if (checks.withRules) rules_->checkInsert(table_, checks.values);
    });
    // The row goes in before the index entries, because they need the id that placeRow returns.
    const RowId id = placeRow(row, 0);
    indexes_.inserted(id, checks.result);
    // The counts in table_ change only after row and indexes are done, and writeCounts then copies
    // both to the page.
    ++table_.rowCount;
    table_.autoNumber = counter;
    writeCounts();
    return id;
}

// Works on the stored form of each long-value field, not its decoded value, because that is what
// freeLongValue takes. The fields are copied out first and freed in a second pass. `page` is the
// page the row's bytes lie on, which for a moved row is not its home page.
void TableStore::releaseLongValues(std::span<const uint8_t> row, uint32_t page) {
    RowDecoder decoder(table_, codePage_, space_.pager());
    decoder.load(row, page);
    std::vector<std::vector<uint8_t>> fields;
    for (size_t i = 0; i < table_.columns.size(); ++i)
        if (table_.columns[i].isLongValue()) {
            auto bytes = decoder.storedBytes(i);
            fields.emplace_back(bytes.begin(), bytes.end());
        }
    for (const auto& field : fields) freeLongValue(space_, field, {table_.name, page});
}

// Asks about the table, not the new values: an update that sets a Memo to Null must still release
// the old data.
bool TableStore::hasLongValueColumns() const {
    for (const ColumnDefinition& column : table_.columns)
        if (column.isLongValue()) return true;
    return false;
}

// `current`, when given, must be the row as stored now: it serves as the old keys for the indexes
// and the old row for the rules. Without it both are read from storage as needed.
void TableStore::update(RowId id, const std::vector<Value>& values,
                        const std::vector<Value>* current) {
    if (values.size() != table_.columns.size() ||
        (current && current->size() != table_.columns.size()))
        throw EngineError(err::InvalidArgument, "a row of \"" + table_.name + "\" needs " +
                                                    std::to_string(table_.columns.size()) +
                                                    " values");
    checkRequiredFields(table_, values);
    // The index maintainer reads only the key columns, so whole rows serve as keys.
    std::vector<Value> storedKeys;
    if (!current) storedKeys = indexes_.storedKeyValues(id);
    const std::vector<Value>& before = current ? *current : storedKeys;
    // Without long-value data the row's bytes are encoded once: the check is the encoding.
    const bool longData = hasLongValueData(values);
    std::vector<uint8_t> row =
        longData ? std::vector<uint8_t>() : encodeRow(table_, values, codePage_);
    if (longData) encodeRow(table_, storedFields(values, false), codePage_);  // errors first
    // Comes after the encoding, so a row that cannot be encoded is refused first, and before any
    // page is changed.
    indexes_.checkUpdate(before, values);
    const bool withRules = ruled();
    std::vector<Value> ruledBefore;
    // Read now, because further down the old long values are released and the row's bytes
    // replaced.
    if (withRules && !current) ruledBefore = read(id);
    const std::vector<Value>& rowBefore = current ? *current : ruledBefore;
    if (withRules) rules_->checkUpdate(table_, id, rowBefore, values);
    // Changes to storage start here, so a new check that may refuse the update belongs above this
    // point. Old long values are released even if the new ones are equal, since the new row gets
    // freshly written fields.
    if (hasLongValueColumns()) {
        Pager& pager = space_.pager();
        PageRef holder;
        uint32_t targetPage = 0;
        auto old = fetchTableRow(pager, table_, id, holder, targetPage);
        // The copy keeps the old bytes steady while long values are freed, whatever pages that
        // changes.
        std::vector<uint8_t> copy(old.begin(), old.end());
        releaseLongValues(copy, targetPage);
    }
    if (longData) row = encodeRow(table_, storedFields(values, true), codePage_);
    replaceStoredRow(id, row);
    // The id is the same before and after, even if the row has just moved, so index entries can go
    // on naming the home slot.
    indexes_.updated(id, before, values);
    if (withRules) rules_->updated(table_, id, rowBefore, values);
}

// Writes the fields over their stored bytes when every one qualifies (see updateFields); returns
// false, having changed nothing, otherwise.
bool TableStore::overwriteFixedFields(RowId id, std::span<const std::pair<int, Value>> fields) {
    // Rules are given the whole old and new row, which this shortcut does not build.
    if (ruled()) return false;
    std::array<uint8_t, 16> bytes;
    for (const auto& [column, value] : fields) {
        // A bad column number is left to updateFields, where after.at throws for it; a negative
        // one becomes a huge size_t and fails the same way.
        if (column < 0 || size_t(column) >= table_.columns.size()) return false;
        const ColumnDefinition& definition = table_.columns[column];
        // Excludes what a plain overwrite cannot do: Booleans have no fixed bytes, Null is not
        // expressed by a value's bytes, and a key column needs its index changed. Encoding into
        // `bytes` is a trial run, so a value that does not encode is found before the page is
        // touched.
        if (!definition.isFixed() || definition.type == DataType::Boolean ||
            definition.fixedWidth() > bytes.size() || value.isNull() ||
            indexes_.isKeyColumn(size_t(column)) ||
            value.kind() != kindOfType(definition.type) ||
            !encodeFixedValue(definition, value, bytes.data()))
            return false;
    }
    Pager& pager = space_.pager();
    PageRef holder;
    uint32_t page = 0;
    const auto row = fetchTableRow(pager, table_, id, holder, page);
    RowDecoder decoder(table_, codePage_, pager);
    decoder.load(row, page);
    std::array<size_t, 64> at;  // per field: its bytes' offset in the page
    // More than 64 fields take the full update instead of overrunning the array.
    if (fields.size() > at.size()) return false;
    for (size_t k = 0; k < fields.size(); ++k) {
        // All offsets are gathered before the first write, so finding a stored Null in the last
        // field still leaves the row unchanged.
        const auto stored = decoder.storedBytes(size_t(fields[k].first));
        if (stored.size() != table_.columns[fields[k].first].fixedWidth()) return false;  // Null
        // Kept as an offset, not a pointer, because the bytes are written through what
        // pager.modify returns. A field 6 bytes into a row that starts at byte 3000 gives 3006.
        at[k] = size_t(stored.data() - holder->data());
    }
    // `page` is where fetchTableRow found the bytes, so a moved row is changed on its target page
    // and its pointer stays as it is.
    PageBytes& target = pager.modify(page);
    for (size_t k = 0; k < fields.size(); ++k)
        encodeFixedValue(table_.columns[fields[k].first], fields[k].second, target.data() + at[k]);
    return true;
}

void TableStore::updateFields(RowId id, std::span<const std::pair<int, Value>> fields) {
    if (overwriteFixedFields(id, fields)) return;
    // A rule's cascade may come back to this store, so only a change without rules reuses the
    // store's rows.
    std::vector<Value> ownBefore, ownAfter;
    const bool reuse = !ruled();
    std::vector<Value>& before = reuse ? fieldsBefore_ : ownBefore;
    std::vector<Value>& after = reuse ? fieldsAfter_ : ownAfter;
    readInto(id, before);
    after = before;
    // If a column is listed twice, the later value wins, as it does in overwriteFixedFields.
    for (const auto& [column, value] : fields) after.at(size_t(column)) = value;
    // Passing `before` spares update from reading the old keys and the old row again.
    update(id, after, &before);
}

// Makes the checks of update without its changes: long values are only measured as placeholders,
// and no row, index or counter is written. Errors come out as exceptions, and a normal return
// means that the checks passed.
void TableStore::checkUpdate(RowId id, const std::vector<Value>& values) {
    if (values.size() != table_.columns.size())
        throw EngineError(err::InvalidArgument, "a row of \"" + table_.name + "\" needs " +
                                                    std::to_string(table_.columns.size()) +
                                                    " values");
    checkRequiredFields(table_, values);
    encodeRow(table_, storedFields(values, false), codePage_);
    indexes_.checkUpdate(indexes_.storedKeyValues(id), indexes_.keyValues(values));
    if (ruled()) rules_->checkUpdate(table_, id, read(id), values);
}

// Rules are the only thing asked here; for a table without them the call does nothing and does not
// even read the row.
void TableStore::checkRemove(RowId id) {
    if (ruled()) rules_->checkRemove(table_, id, read(id));
}

// Puts the new bytes of the row whose home slot is `id` in place, moving the row behind a
// pointer when it outgrows its page.
void TableStore::replaceStoredRow(RowId id, std::span<const uint8_t> row) {
    Pager& pager = space_.pager();
    DataPageView home(*pager.page(id.page, site()), id.page, site());
    const bool wasMoved = home.slot(id.row).kind == SlotKind::Pointer;
    // Where the bytes lie now: the pointer's target for a moved row, the home slot otherwise.
    const RowId target =
        wasMoved ? RowId::fromPointer(readU32(home.slot(id.row).bytes.data())) : id;
    // The present place is tried first. A moved row keeps kSlotMoved when rewritten there; with 0
    // instead, a scan would list it once at its target and once through its pointer.
    if (canReplaceRow(*pager.page(target.page, site()), target.row, row.size())) {
        replaceRow(pager.modify(target.page), target.row, row, wasMoved ? kSlotMoved : 0);
        return;
    }
    // The row outgrew its page: it moves, and its own slot keeps a pointer to it.
    if (!wasMoved && !canReplaceRow(*pager.page(id.page, site()), id.row, kPointerRowLength))
        throw EngineError(3047,
                          "the record of \"" + table_.name + "\" cannot grow: its page is full");
    // The old target goes before the new place is chosen, since the home slot is about to point
    // elsewhere.
    if (wasMoved) deleteRow(pager.modify(target.page), target.row);
    const RowId moved = placeRow(row, kSlotMoved);
    std::vector<uint8_t> pointer(kPointerRowLength);
    writeU32(pointer.data(), moved.pointer());
    // For a row that had already moved, this overwrites the old pointer with the new target. The
    // home slot thus points straight at the row, and no chain builds up for fetchTableRow, which
    // follows a single hop.
    replaceRow(pager.modify(id.page), id.row, pointer, kSlotPointer);
}

void TableStore::remove(RowId id) {
    // Rules run while the row and its long values are still whole: checkRemove can refuse the
    // deletion, and `removing` then acts on the same values.
    if (ruled()) {
        const std::vector<Value> values = read(id);
        rules_->checkRemove(table_, id, values);
        rules_->removing(table_, id, values);
    }
    // Read before anything is deleted, because indexes_.removed needs the old keys once the row is
    // gone.
    const std::vector<Value> oldKeys = indexes_.storedKeyValues(id);
    Pager& pager = space_.pager();
    PageRef holder;
    uint32_t targetPage = 0;
    auto old = fetchTableRow(pager, table_, id, holder, targetPage);
    std::vector<uint8_t> copy(old.begin(), old.end());
    releaseLongValues(copy, targetPage);
    DataPageView home(*pager.page(id.page, site()), id.page, site());
    // A moved row takes up two slots. The target is deleted first, while the home slot still says
    // where it is.
    if (home.slot(id.row).kind == SlotKind::Pointer) {
        const RowId target = RowId::fromPointer(readU32(home.slot(id.row).bytes.data()));
        deleteRow(pager.modify(target.page), target.row);
    }
    deleteRow(pager.modify(id.page), id.row);
    indexes_.removed(id, oldKeys);
    // rowCount is unsigned, so without the test a stored count of 0 would wrap round to a huge
    // number.
    if (table_.rowCount > 0) --table_.rowCount;
    writeCounts();
}

std::vector<Value> TableStore::read(RowId id) {
    std::vector<Value> values;
    readInto(id, values);
    return values;
}

// Fills the caller's vector, so updateFields can reuse its storage from call to call. `holder`
// must stay in scope until the last value is decoded, because the loaded row lies in the page it
// holds.
void TableStore::readInto(RowId id, std::vector<Value>& values) {
    PageRef holder;
    uint32_t page = 0;
    RowDecoder decoder(table_, codePage_, space_.pager());
    const auto row = fetchTableRow(space_.pager(), table_, id, holder, page);
    decoder.load(row, page);
    values.resize(table_.columns.size());
    for (size_t i = 0; i < table_.columns.size(); ++i) values[i] = decoder.value(i);
}

}  // namespace tabrook

// Relationship rules: lookups through the foreign-key side's index and the referenced side's
// primary key (a scan where a table lacks such an index), then the cascades.
#include "engine/storage/relationship_rules.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>

#include "engine/storage/catalog_rows.h"
#include "engine/storage/index_key.h"
#include "engine/storage/index_tree.h"
#include "engine/storage/relationships.h"
#include "engine/storage/row_decoder.h"
#include "engine/storage/table_catalog_writer.h"
#include "engine/storage/table_scan.h"
#include "engine/value/engine_error.h"
#include "engine/value/text_form.h"

namespace tabrook {
namespace {

// One table of a relationship: its definition, the relationship's columns (descriptor
// positions, in field order) and the real index over exactly those columns, if any.
struct Side {
    // Points to a definition obtained from the file; rules() fetches it again when the file's
    // generation changes.
    const TableDefinition* def = nullptr;
    std::vector<size_t> columns;
    // -1 makes rowsWith scan the whole table.
    int realIndex = -1;
};

// The two column lists run in parallel: referenced.columns[i] pairs with foreign.columns[i]. That
// is what lets a key picked from one side be looked up in, or written into, the other.
struct Rule {
    Relationship relationship;
    Side referenced;
    Side foreign;
};

// The match is exact, including case. A name not found makes rules() leave the whole relationship
// out.
std::optional<size_t> columnNamed(const TableDefinition& def, const std::string& name) {
    for (size_t i = 0; i < def.columns.size(); ++i)
        if (def.columns[i].name == name) return i;
    return std::nullopt;
}

// The real index whose key columns are the side's columns: the one named by `logical` first,
// then the primary key, then any.
int indexOver(const TableDefinition& def, const std::vector<size_t>& columns, int32_t logical) {
    // Compared as sets, so an index over (B, A) serves the columns (A, B); the count check then
    // turns away an index that lists a column twice.
    std::set<uint16_t> wanted;
    for (size_t c : columns) wanted.insert(def.columns[c].number);
    auto fits = [&](uint32_t r) {
        if (r >= def.realIndexes.size()) return false;
        std::set<uint16_t> have;
        for (const IndexColumn& column : def.realIndexes[r].columns) have.insert(column.columnNumber);
        return have == wanted && def.realIndexes[r].columns.size() == columns.size();
    };
    for (const LogicalIndexDefinition& l : def.logicalIndexes)
        if (static_cast<int32_t>(l.number) == logical && fits(l.realIndex)) return static_cast<int>(l.realIndex);
    for (const LogicalIndexDefinition& l : def.logicalIndexes)
        if (l.kind == 1 && fits(l.realIndex)) return static_cast<int>(l.realIndex);
    for (uint32_t r = 0; r < def.realIndexes.size(); ++r)
        if (fits(r)) return static_cast<int>(r);
    return -1;
}

std::string describe(const std::vector<Value>& values) {
    std::string text;
    for (const Value& v : values) text += (text.empty() ? "" : ", ") + textOf(v);
    return text;
}

// The check methods refuse a change that would break a relationship and follow the cascades
// without altering a row; updated() and removing() carry the cascades out. Both kinds reach child
// rows through the child table's TableStore. The state in assumed_, checking_ and removing_ spans
// nested calls on this object, so each entry must be taken back on the error path too.
class RelationshipRules : public RowRules {
public:
    explicit RelationshipRules(JetFile& file) : file_(file) {}

    // Tables are matched by their tdef page, here and in all the methods below, and either side of
    // a relationship counts.
    bool involves(const TableDefinition& table) override {
        for (const Rule& rule : rules())
            if (rule.referenced.def->tdefPage == table.tdefPage || rule.foreign.def->tdefPage == table.tdefPage)
                return true;
        return false;
    }

    // Only the foreign-key side matters: a new row on the referenced side cannot leave another row
    // without its parent.
    void checkInsert(const TableDefinition& table, const std::vector<Value>& values) override {
        for (const Rule& rule : rules())
            if (rule.foreign.def->tdefPage == table.tdefPage) checkParent(rule, pick(rule.foreign, values));
    }

    // The table may stand on either side of a rule, or on both when it is related to itself, so
    // the two roles are tested one after the other rather than as alternatives.
    void checkUpdate(const TableDefinition& table, RowId id, const std::vector<Value>& before,
                     const std::vector<Value>& after) override {
        for (const Rule& rule : rules()) {
            if (rule.foreign.def->tdefPage == table.tdefPage) {
                const auto key = pick(rule.foreign, after);
                // An unchanged foreign key is not looked up again, so a row can have its other
                // columns edited without a parent search.
                if (!sameKey(rule.foreign, pick(rule.foreign, before), key)) checkParent(rule, key);
            }
            if (rule.referenced.def->tdefPage != table.tdefPage) continue;
            const auto oldKey = pick(rule.referenced, before);
            const auto newKey = pick(rule.referenced, after);
            // A key with a null has no related rows, and a new value that indexes the same as the
            // old one leaves the children matching.
            if (hasNull(oldKey) || sameKey(rule.referenced, oldKey, newKey)) continue;
            const auto children = related(rule, oldKey, table.tdefPage, id);
            if (children.empty()) continue;
            if (!rule.relationship.cascadeUpdates()) refuseChange(rule, oldKey, "changed");
            // While the children are checked, the parent row still holds its old key. Changing 5
            // to 7 makes each child ask for a parent 7 that no row has yet; this entry answers for
            // it in checkParent. It is removed on both ways out, so that it cannot vouch for a
            // later, unrelated change.
            assumed_.push_back({rule.referenced.def->tdefPage, segments(rule.referenced, newKey)});
            try {
                for (RowId child : children) {
                    TableStore& store = storeOf(*rule.foreign.def);
                    store.checkUpdate(child, withKey(rule, store.read(child), newKey));
                }
            } catch (...) {
                assumed_.pop_back();
                throw;
            }
            assumed_.pop_back();
        }
    }

    void checkRemove(const TableDefinition& table, RowId id, const std::vector<Value>& values) override {
        // The set also keeps rows that were already checked by another path, so a row reached
        // twice in one deletion is checked once.
        if (!checking_.insert({table.tdefPage, id.pointer()}).second) return;  // met again in a cycle
        // One entry right after the insert means that this call started the walk and has to empty
        // the set at its end.
        const bool outermost = checking_.size() == 1;
        try {
            for (const Rule& rule : rules()) {
                if (rule.referenced.def->tdefPage != table.tdefPage) continue;
                const auto key = pick(rule.referenced, values);
                if (hasNull(key)) continue;
                const auto children = related(rule, key, table.tdefPage, id);
                if (children.empty()) continue;
                if (!rule.relationship.cascadeDeletes()) refuseChange(rule, key, "deleted");
                for (RowId child : children) storeOf(*rule.foreign.def).checkRemove(child);
            }
        } catch (...) {
            // Rows left in the set after a refusal would make the next attempt to delete them
            // return without any check.
            if (outermost) checking_.clear();
            throw;
        }
        if (outermost) checking_.clear();
    }

    void updated(const TableDefinition& table, RowId id, const std::vector<Value>& before,
                 const std::vector<Value>& after) override {
        for (const Rule& rule : rules()) {
            if (rule.referenced.def->tdefPage != table.tdefPage || !rule.relationship.cascadeUpdates()) continue;
            const auto oldKey = pick(rule.referenced, before);
            const auto newKey = pick(rule.referenced, after);
            // This test also lets the loop below end: if the new key indexed the same as the old
            // one, an updated child would be found again on every turn.
            if (hasNull(oldKey) || sameKey(rule.referenced, oldKey, newKey)) continue;
            // One at a time: each update takes its row out of the old key's entries.
            while (true) {
                // The search starts over after each update, so no list of row ids is carried
                // across changes to the table.
                const auto children = related(rule, oldKey, table.tdefPage, id, 1);
                if (children.empty()) break;
                TableStore& store = storeOf(*rule.foreign.def);
                store.update(children[0], withKey(rule, store.read(children[0]), newKey));
            }
        }
    }

    void removing(const TableDefinition& table, RowId id, const std::vector<Value>& values) override {
        // Listed before any child is removed, so that related() passes over this row if a cycle of
        // cascades leads back to it, instead of deleting it a second time.
        removing_.push_back({table.tdefPage, id.pointer()});
        try {
            for (const Rule& rule : rules()) {
                if (rule.referenced.def->tdefPage != table.tdefPage || !rule.relationship.cascadeDeletes()) continue;
                const auto key = pick(rule.referenced, values);
                if (hasNull(key)) continue;
                while (true) {
                    // One row is fetched per turn, because removing it may cascade and take
                    // further rows of the same key with it.
                    const auto children = related(rule, key, table.tdefPage, id, 1);
                    if (children.empty()) break;
                    storeOf(*rule.foreign.def).remove(children[0]);
                }
            }
        } catch (...) {
            removing_.pop_back();
            throw;
        }
        removing_.pop_back();
    }

private:
    using RowKey = std::pair<uint32_t, uint32_t>;  // tdef page, row pointer

    // The list is built on first use and again when the file's generation has moved on.
    // Relationships that are not enforced, have no fields, or name a table or column that cannot
    // be found yield no rule and so are not checked.
    const std::vector<Rule>& rules() {
        if (listed_ && generation_ == file_.generation()) return rules_;
        rules_.clear();
        for (Relationship& r : readRelationships(file_)) {
            if (!r.enforced() || r.fields.empty()) continue;
            const CatalogEntry* referenced = findTable(file_, r.table);
            const CatalogEntry* foreign = findTable(file_, r.foreignTable);
            if (!referenced || !foreign) continue;
            Rule rule;
            rule.referenced.def = &file_.tableDefinition(referenced->tdefPage(), referenced->name);
            rule.foreign.def = &file_.tableDefinition(foreign->tdefPage(), foreign->name);
            // Every field has to resolve on both sides: a key with one of its columns dropped
            // would match rows that are not related.
            bool complete = true;
            for (const RelationshipField& field : r.fields) {
                const auto a = columnNamed(*rule.referenced.def, field.column);
                const auto b = columnNamed(*rule.foreign.def, field.foreignColumn);
                if (!a || !b) complete = false;
                if (!complete) break;
                rule.referenced.columns.push_back(*a);
                rule.foreign.columns.push_back(*b);
            }
            if (!complete) continue;
            rule.referenced.realIndex = indexOver(*rule.referenced.def, rule.referenced.columns, r.referencedIndex);
            rule.foreign.realIndex = indexOver(*rule.foreign.def, rule.foreign.columns, r.foreignIndex);
            rule.relationship = std::move(r);
            rules_.push_back(std::move(rule));
        }
        // Set only once the list is complete, so if reading the relationships throws, the next
        // call builds it again.
        listed_ = true;
        generation_ = file_.generation();
        return rules_;
    }

    TableStore& storeOf(const TableDefinition& def) { return file_.store(def.tdefPage, def.name); }

    static std::vector<Value> pick(const Side& side, const std::vector<Value>& row) {
        std::vector<Value> key;
        // A row with fewer values than the table has columns yields a default Value for the rest.
        for (size_t c : side.columns) key.push_back(c < row.size() ? row[c] : Value());
        return key;
    }
    // One null is enough: a key of (1, null) refers to no parent and has no children.
    static bool hasNull(const std::vector<Value>& key) {
        return std::any_of(key.begin(), key.end(), [](const Value& v) { return v.isNull(); });
    }
    // The key's values as index segments: equal for values the engine's indexes hold equal.
    IndexKey segments(const Side& side, const std::vector<Value>& key) const {
        IndexKey bytes;
        // Every segment is made with the same flag, whatever the index's own definition says, so
        // these bytes serve to compare keys with each other; seeking in an index goes through
        // encodeIndexKey instead.
        for (size_t i = 0; i < key.size(); ++i)
            appendKeySegment(bytes, side.def->columns[side.columns[i]].type, true, key[i], file_.codePage());
        return bytes;
    }
    bool sameKey(const Side& side, const std::vector<Value>& a, const std::vector<Value>& b) const {
        return segments(side, a) == segments(side, b);
    }
    // The side's column values of another table's key placed in a row of this side's table.
    static std::vector<Value> withKey(const Side& side, std::vector<Value> row, const std::vector<Value>& key) {
        // With columns {2, 0} and the key (7, "x"), 7 goes to position 2 and "x" to position 0.
        // The row must already be long enough for every position.
        for (size_t i = 0; i < side.columns.size(); ++i) row[side.columns[i]] = key[i];
        return row;
    }
    static std::vector<Value> withKey(const Rule& rule, std::vector<Value> row, const std::vector<Value>& key) {
        return withKey(rule.foreign, std::move(row), key);
    }

    // Up to `limit` rows of `side` whose columns hold `key`.
    std::vector<RowId> rowsWith(const Side& side, const std::vector<Value>& key, size_t limit) {
        std::vector<RowId> found;
        const TableDefinition& def = *side.def;
        if (side.realIndex >= 0) {
            const RealIndexDefinition& index = def.realIndexes[side.realIndex];
            // The key encoder takes a whole row, so the key is placed in a row of default values;
            // the index covers exactly these columns, so the others do not matter.
            const IndexKey wanted =
                encodeIndexKey(def, index, withKey(side, std::vector<Value>(def.columns.size()), key), file_.codePage());
            std::vector<uint8_t> target = wanted;
            while (found.size() < limit) {
                const auto entry = seekIndex(file_.pager(), index.rootPage, target, {def.name, def.tdefPage});
                if (!entry) break;
                const auto entryKey = entry->key();
                // Entries of one key lie together, so the first entry with a different key ends
                // the run.
                if (!std::equal(entryKey.begin(), entryKey.end(), wanted.begin(), wanted.end())) break;
                found.push_back(entry->row());
                target = entry->bytes;  // next: the entry just past this one
                // Adds one to the entry as a big-endian number, carrying leftwards: 7F 01 FF
                // becomes 7F 02 00. Seeking from there skips the entry just returned but none
                // after it.
                size_t i = target.size();
                while (i > 0 && ++target[i - 1] == 0) --i;
                // Every byte was FF and wrapped to zero; seeking on would start again from the
                // lowest key.
                if (i == 0) break;
            }
            return found;
        }
        // Without an index the rows are compared by their segments, so that values an index would
        // hold equal match here as well.
        const IndexKey wanted = segments(side, key);
        RowDecoder decoder(def, file_.codePage(), file_.pager());
        for (RowId id : listTableRows(file_.pager(), def)) {
            // A shared reference to the page, declared within the turn so that it lives while the
            // decoder reads the row's values.
            PageRef holder;
            uint32_t page = 0;
            decoder.load(fetchTableRow(file_.pager(), def, id, holder, page), page);
            std::vector<Value> values;
            for (size_t c : side.columns) values.push_back(decoder.value(c));
            if (segments(side, values) == wanted) found.push_back(id);
            if (found.size() >= limit) break;
        }
        return found;
    }

    // The rows of the foreign-key side holding `key`, leaving out the row being changed itself
    // (a table related to itself) and rows whose deletion is under way.
    std::vector<RowId> related(const Rule& rule, const std::vector<Value>& key, uint32_t table, RowId self,
                               size_t limit = SIZE_MAX) {
        std::vector<RowId> rows;
        const uint32_t foreign = rule.foreign.def->tdefPage;
        // At most this many of the rows found can be skipped below: the row itself and those being
        // deleted. With a limit of 1 and two deletions under way, 4 rows are asked for, so one
        // that counts is still among them if it exists. Without the surplus a cascade could see
        // only skipped rows and stop early.
        const size_t extra = 1 + removing_.size();
        // The unlimited case is passed on as it is, since adding to SIZE_MAX would wrap round to a
        // tiny limit.
        for (RowId row : rowsWith(rule.foreign, key, limit == SIZE_MAX ? limit : limit + extra)) {
            if (foreign == table && row == self) continue;
            if (std::find(removing_.begin(), removing_.end(), RowKey{foreign, row.pointer()}) != removing_.end())
                continue;
            rows.push_back(row);
            if (rows.size() >= limit) break;
        }
        return rows;
    }

    // A null key passes at once, then the keys promised by a pending cascade are tried, and only
    // then is the referenced table searched; one row is enough.
    void checkParent(const Rule& rule, const std::vector<Value>& key) {
        if (hasNull(key)) return;
        // Encoded with the referenced side's column types, as the entries of assumed_ are;
        // otherwise equal keys could differ in their bytes.
        const IndexKey bytes = segments(rule.referenced, key);
        for (const auto& [page, assumed] : assumed_)
            if (page == rule.referenced.def->tdefPage && assumed == bytes) return;
        if (!rowsWith(rule.referenced, key, 1).empty()) return;
        throw EngineError(kRelatedRecordRequired, "a record in \"" + rule.foreign.def->name +
                                                      "\" needs a related record in \"" + rule.referenced.def->name +
                                                      "\" (relationship " + rule.relationship.name +
                                                      ", value " + describe(key) + ")");
    }

    // `what` is the verb that completes the message, "changed" or "deleted". Callers rely on this
    // not returning: the cascade code follows directly after the call.
    [[noreturn]] void refuseChange(const Rule& rule, const std::vector<Value>& key, const char* what) {
        throw EngineError(kRelatedRecordsExist, "the record of \"" + rule.referenced.def->name + "\" with " +
                                                    describe(key) + " cannot be " + what + ": table \"" +
                                                    rule.foreign.def->name + "\" holds related records (relationship " +
                                                    rule.relationship.name + ")");
    }

    // Held by reference, so the file must outlive this object.
    JetFile& file_;
    std::vector<Rule> rules_;
    bool listed_ = false;
    // The file's generation when rules_ was built.
    uint64_t generation_ = 0;
    std::vector<std::pair<uint32_t, IndexKey>> assumed_;  // referenced keys a pending cascade provides
    // Filled by checkRemove and kept until its outermost call ends.
    std::set<RowKey> checking_;
    // Used as a stack by removing(): a row is listed only while its own children are being
    // deleted.
    std::vector<RowKey> removing_;
};

}  // namespace

// Each call gives an object with its own rule list and cascade state, so nested calls for one
// change must go through the same object to see each other's entries.
std::unique_ptr<RowRules> makeRelationshipRules(JetFile& file) { return std::make_unique<RelationshipRules>(file); }

}  // namespace tabrook

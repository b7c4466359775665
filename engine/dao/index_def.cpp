// Index and Indexes objects: the stored indexes of a table definition, new indexes with their
// properties, appending them (built over the rows at once, or kept with a table not stored yet)
// and deleting them. The storage work is in index_writer.h.
#include <algorithm>

#include "engine/dao/dao_state.h"

namespace tabrook {
namespace {

constexpr int kObjectInvalid = 3420;
constexpr int kInvalidOperation = 3219;
constexpr int kAlreadyInCollection = 3367;

// Strips spaces but not tabs or other white space. For "  a b " first is 2 and the last non-space
// is at 4, so 3 characters are kept: "a b".
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The returned pointer keeps the state alive while the caller uses it; jet() is called for its
// check that the file is still open.
std::shared_ptr<DatabaseState> databaseOf(const TableDefState& table) {
    auto db = table.database.lock();
    if (!db) throw EngineError(kObjectInvalid, "the database of table \"" + table.entry.name + "\" is closed");
    db->jet();
    return db;
}

}  // namespace

// "A; -B" gives A ascending and B descending. Blank text gives an empty list, but "A;" is refused,
// because the part after the last separator is empty.
std::vector<IndexField> parseIndexFields(const std::string& text) {
    std::vector<IndexField> fields;
    if (trimmed(text).empty()) return fields;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(';', start);
        std::string part = trimmed(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        IndexField field;
        // One sign is taken off, and spaces may follow it: "- B" is B descending, while "+-A"
        // names a field "-A".
        if (!part.empty() && (part.front() == '+' || part.front() == '-')) {
            field.descending = part.front() == '-';
            part = trimmed(part.substr(1));
        }
        if (part.empty())
            throw EngineError(err::InvalidArgument, "the index fields \"" + text + "\" name an empty field");
        field.name = part;
        fields.push_back(std::move(field));
        // Tested after the part is stored, so the last field, which has no separator behind it, is
        // kept.
        if (end == std::string::npos) return fields;
        start = end + 1;
    }
}

// Carries the properties a caller can set; isNew, pending and foreign stay behind. The flags go
// over as set, without the link from primary to unique and required that the getters make.
IndexSpec indexSpecOf(const IndexState& index) {
    IndexSpec spec;
    spec.name = index.name;
    for (const IndexField& field : index.fields) spec.columns.push_back({field.name, field.descending});
    spec.unique = index.unique;
    spec.primary = index.primary;
    spec.ignoreNulls = index.ignoreNulls;
    spec.required = index.required;
    return spec;
}

const IndexState& Index::state() const {
    if (!s_) throw EngineError(kObjectInvalid, "the index object is not set");
    return *s_;
}

// The setters all pass through here, so an index becomes fixed once Append clears isNew.
// `property` serves the error text alone.
IndexState& Index::newIndexState(const char* property) {
    if (!s_) throw EngineError(kObjectInvalid, "the index object is not set");
    if (!s_->isNew)
        throw EngineError(kInvalidOperation, std::string("the ") + property + " of appended index \"" + s_->name +
                                                 "\" cannot be changed");
    return *s_;
}

std::string Index::Name() const { return state().name; }

// Writes the sign even for ascending fields, so an index set with "A;-B" reads back as "+A;-B",
// which parseIndexFields accepts again.
std::string Index::Fields() const {
    std::string text;
    for (const IndexField& field : state().fields)
        text += (text.empty() ? "" : ";") + std::string(field.descending ? "-" : "+") + field.name;
    return text;
}

std::vector<IndexField> Index::FieldList() const { return state().fields; }
// A primary index reports itself unique and required without the stored flags changing, so
// clearing Primary before the append brings back what was set for them.
bool Index::Unique() const { return state().unique || state().primary; }
bool Index::Primary() const { return state().primary; }
bool Index::IgnoreNulls() const { return state().ignoreNulls; }
bool Index::Required() const { return state().required || state().primary; }
bool Index::Foreign() const { return state().foreign; }

void Index::SetName(const std::string& name) { newIndexState("Name").name = name; }
void Index::SetFields(const std::string& fields) { newIndexState("Fields").fields = parseIndexFields(fields); }
// Takes the names as they are, without parsing: a leading sign or a ';' stays part of the name.
void Index::SetFieldList(const std::vector<IndexField>& fields) { newIndexState("Fields").fields = fields; }
void Index::SetUnique(bool unique) { newIndexState("Unique").unique = unique; }
void Index::SetPrimary(bool primary) { newIndexState("Primary").primary = primary; }
void Index::SetIgnoreNulls(bool ignoreNulls) { newIndexState("IgnoreNulls").ignoreNulls = ignoreNulls; }
void Index::SetRequired(bool required) { newIndexState("Required").required = required; }

// The index is not tied to the table until Append, and its name is not checked here.
Index TableDef::CreateIndex(const std::string& name) const {
    auto index = std::make_shared<IndexState>();
    index->isNew = true;
    index->name = name;
    return Index(std::move(index));
}

int Indexes::Count() const { return static_cast<int>(t_->indexes().size()); }

Index Indexes::operator[](int index) const {
    const auto& list = t_->indexes();
    if (index < 0 || index >= static_cast<int>(list.size()))
        throw EngineError(err::ItemNotFound, "\"" + t_->entry.name + "\" has no index at position " + std::to_string(index));
    return Index(list[index]);
}

Index Indexes::operator[](const std::string& name) const {
    const auto db = databaseOf(*t_);
    for (const auto& index : t_->indexes())
        if (sameName(index->name, name, db->jet().codePage())) return Index(index);
    throw EngineError(err::ItemNotFound, "\"" + t_->entry.name + "\" has no index \"" + name + "\"");
}

// The index's flags change after the checks or the build have succeeded, so a refused index stays
// new and can be corrected and appended again. The caller's handle shares the state and sees it
// become fixed.
void Indexes::Append(const Index& index) {
    if (!index.s_ || !index.s_->isNew)
        throw EngineError(kAlreadyInCollection, "only a new index (TableDef.CreateIndex) can be appended");
    if (t_->dropped) throw EngineError(kObjectInvalid, "table \"" + t_->entry.name + "\" no longer exists");
    const auto db = databaseOf(*t_);
    JetFile& jet = db->jet();
    IndexState& state = *index.s_;
    const IndexSpec spec = indexSpecOf(state);
    if (t_->isNew) {
        // The pending definition includes the indexes appended earlier, so the new one is checked
        // against them too.
        checkIndexSpec(pendingDefinition(*t_, jet), spec, jet.codePage());
        state.isNew = false;
        state.pending = true;
        t_->newIndexes.push_back(index.s_);
        return;
    }
    createIndex(jet, t_->entry.name, spec);
    state.isNew = false;
}

// On a stored table the leading run of appendable indexes goes to one createIndexes call; the
// first unfit one is then refused with the error a single Append gives. For A, B, A, C the run is
// A and B, the second A raises 3367, and C is not reached. An empty list does nothing.
void Indexes::Append(const std::vector<Index>& indexes) {
    if (t_->isNew) {
        for (const Index& index : indexes) Append(index);
        return;
    }
    std::vector<IndexSpec> specs;
    for (size_t i = 0; i < indexes.size(); ++i) {
        const auto& state = indexes[i].s_;
        // The same object listed twice still has isNew set at this point, so the repeat has to be
        // found by comparing pointers with the earlier items.
        const bool listedBefore = std::any_of(indexes.begin(), indexes.begin() + i,
                                              [&](const Index& other) { return other.s_ == state; });
        if (!state || !state->isNew || listedBefore) break;  // refused by Append below, after those before it
        specs.push_back(indexSpecOf(*state));
    }
    if (!specs.empty()) {
        if (t_->dropped) throw EngineError(kObjectInvalid, "table \"" + t_->entry.name + "\" no longer exists");
        const auto db = databaseOf(*t_);
        // The callback clears isNew by position, which works because specs[i] was made from
        // indexes[i]. It also makes a repeated object fail in the Append that follows.
        createIndexes(db->jet(), t_->entry.name, specs, [&](size_t i) { indexes[i].s_->isNew = false; });
    }
    // Equal sizes mean that the whole list was taken. Otherwise this names the item that stopped
    // the loop.
    if (specs.size() < indexes.size()) Append(indexes[specs.size()]);
}

// For a table not stored yet, the index is just taken off the pending list; for a stored table the
// storage layer looks up the name and drops it.
void Indexes::Delete(const std::string& name) {
    const auto db = databaseOf(*t_);
    JetFile& jet = db->jet();
    if (t_->isNew) {
        auto& list = t_->newIndexes;
        auto found = std::find_if(list.begin(), list.end(),
                                  [&](const auto& index) { return sameName(index->name, name, jet.codePage()); });
        if (found == list.end())
            throw EngineError(err::ItemNotFound, "\"" + t_->entry.name + "\" has no index \"" + name + "\"");
        list.erase(found);
        return;
    }
    dropIndex(jet, t_->entry.name, name);
}

}  // namespace tabrook

// DBEngine, Workspace, Database and TableDefs: opening a file and listing its tables in the
// order of the file's text sort (the order of the catalog's name index).
#include <algorithm>

#include "engine/dao/dao_state.h"
#include "engine/storage/text_sort.h"

namespace tabrook {
namespace {

constexpr int kObjectInvalid = 3420;

// Sorts by the stored bytes of the name, not by the decoded entry.name; sameName encodes its
// arguments first to get comparable keys.
std::string sortKeyOf(const CatalogEntry& entry) { return textSortKey(entry.rawName); }

// The tables are listed before the state is handed out, so a catalog that cannot be read fails the
// open itself. The state must already be owned by a shared_ptr here, because relistTables calls
// weak_from_this for the table objects it makes.
std::shared_ptr<DatabaseState> openDatabase(const std::string& path, bool readOnly) {
    auto state = std::make_shared<DatabaseState>();
    state->file = JetFile::open(posixVfs(), path, readOnly);
    state->relistTables();
    return state;
}

// Both parts must match: an entry with a known id but another name gets a new object, and the old
// one is marked dropped.
bool sameEntry(const CatalogEntry& a, const CatalogEntry& b) { return a.id == b.id && a.rawName == b.rawName; }

}  // namespace

JetFile& DatabaseState::jet() {
    if (!file) throw EngineError(kObjectInvalid, "the database is closed");
    return *file;
}

// A matching generation returns the cached list; either way a closed file raises 3420. The
// reference is to tables_ itself, which the next relisting clears and refills, so do not keep
// iterators into it over a call that may change the structure.
const std::vector<std::shared_ptr<TableDefState>>& DatabaseState::tableList() {
    if (!listed_ || tablesGeneration_ != jet().generation()) relistTables();
    return tables_;
}

// Matches the catalog's entries against the objects already known and replaces tables_ at the end,
// so an exception while reading or sorting leaves the old list in place. An adopted table must
// already carry the id and raw name of its catalog entry; otherwise it matches nothing and is
// marked dropped.
void DatabaseState::relistTables(const std::shared_ptr<TableDefState>& adopt) {
    JetFile& file = jet();
    std::vector<std::shared_ptr<TableDefState>> known = tables_;
    if (adopt) known.push_back(adopt);
    std::vector<std::pair<std::string, std::shared_ptr<TableDefState>>> keyed;
    for (const CatalogEntry& entry : file.catalog()) {
        if (!entry.isTable()) continue;
        // Matched objects are moved out of `known`, leaving null slots that later searches have to
        // skip.
        auto found = std::find_if(known.begin(), known.end(), [&](const auto& table) {
            return table && sameEntry(table->entry, entry);
        });
        std::shared_ptr<TableDefState> table;
        if (found != known.end()) {
            table = std::move(*found);
        } else {
            table = std::make_shared<TableDefState>();
            table->database = weak_from_this();
        }
        // Refreshed for a kept object too, since sameEntry compares the id and the name and
        // nothing else in the entry.
        table->entry = entry;
        keyed.emplace_back(sortKeyOf(entry), std::move(table));
    }
    // What is still non-null matched no catalog entry. Handles that share such an object see the
    // flag.
    for (const auto& gone : known)
        if (gone) gone->dropped = true;
    // Names with equal sort keys fall back to their raw bytes, so the order does not depend on the
    // catalog's.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return a.second->entry.rawName < b.second->entry.rawName;
    });
    tables_.clear();
    for (auto& [key, table] : keyed) tables_.push_back(std::move(table));
    tablesGeneration_ = file.generation();
    listed_ = true;
}

bool sameName(const std::string& a, const std::string& b, const CodePage& codePage) {
    if (a == b) return true;  // the usual case of a lookup, without two sort keys
    try {
        return textSortKey(codePage.encode(a)) == textSortKey(codePage.encode(b));
    } catch (const EngineError&) {
        return a == b;  // a name the code page cannot hold matches only itself
    }
}

DBEngine& DBEngine::instance() {
    static DBEngine engine;
    return engine;
}

Workspace DBEngine::Workspaces(int index) {
    if (index != 0)
        throw EngineError(err::ItemNotFound, "there is no workspace " + std::to_string(index));
    return Workspace();
}

Database DBEngine::OpenDatabase(const std::string& path, bool exclusive, bool readOnly) {
    return Workspaces(0).OpenDatabase(path, exclusive, readOnly);
}

Database Workspace::OpenDatabase(const std::string& path, bool /*exclusive*/, bool readOnly) {
    // A writer holds its file exclusively: any second opener is refused with 3045. Two read-only
    // openers may share a file.
    auto state = openDatabase(path, readOnly);
    // The list holds weak pointers and so keeps no database open. Entries whose state is gone or
    // whose file was closed are removed at each open; expired() is tested first because lock()
    // would then give null.
    auto& open = WorkspaceState::instance().databases;
    open.erase(std::remove_if(open.begin(), open.end(), [](const auto& db) { return db.expired() || !db.lock()->file; }),
               open.end());
    open.push_back(state);
    // A file opened during a transaction joins it, so CommitTrans and Rollback cover it as well.
    // Read-only files are left out here as they are in openWritableFiles.
    if (WorkspaceState::instance().inTransaction && !readOnly) state->file->beginTransaction();
    return Database(state);
}

WorkspaceState& WorkspaceState::instance() {
    static WorkspaceState workspace;
    return workspace;
}

namespace {

// The pointers are borrowed: each lock ends with its turn of the loop, so they last while somebody
// else keeps the database open.
std::vector<JetFile*> openWritableFiles() {
    std::vector<JetFile*> files;
    for (const auto& weak : WorkspaceState::instance().databases)
        if (auto db = weak.lock(); db && db->file && !db->file->readOnly()) files.push_back(db->file.get());
    return files;
}

}  // namespace

// Either all writable files enter the transaction or none does. If the third of three fails (i =
// 2), files 0 and 1 are rolled back, the flag stays false and the error goes on to the caller.
// With nothing open the flag alone is set, and files opened later join.
void Workspace::BeginTrans() {
    auto& ws = WorkspaceState::instance();
    if (ws.inTransaction)
        throw EngineError(3003, "a transaction is already in progress; transactions cannot be nested");
    const auto files = openWritableFiles();
    for (size_t i = 0; i < files.size(); ++i) {
        try {
            files[i]->beginTransaction();
        } catch (...) {
            for (size_t j = 0; j < i; ++j) files[j]->rollbackTransaction();
            throw;
        }
    }
    ws.inTransaction = true;
}

void Workspace::CommitTrans() {
    auto& ws = WorkspaceState::instance();
    if (!ws.inTransaction) throw EngineError(3034, "CommitTrans without BeginTrans");
    ws.inTransaction = false;
    for (JetFile* file : openWritableFiles())
        if (file->inTransaction()) file->commitTransaction();
}

// The table lists are not touched here; tableList notices the changed generation at its next call.
void Workspace::Rollback() {
    auto& ws = WorkspaceState::instance();
    if (!ws.inTransaction) throw EngineError(3034, "Rollback without BeginTrans");
    ws.inTransaction = false;
    for (JetFile* file : openWritableFiles())
        if (file->inTransaction()) file->rollbackTransaction();
}

// Covers a handle that was never given a database; one whose file was closed passes here and is
// refused by jet().
DatabaseState& Database::state() const {
    if (!s_) throw EngineError(kObjectInvalid, "no database is open");
    return *s_;
}

std::string Database::Name() const { return state().jet().path(); }

tabrook::TableDefs Database::TableDefs() const {
    state().jet();
    return tabrook::TableDefs(s_);
}

// Resets the file inside the shared state, not the handle, so copies of this Database and its
// table definitions get 3420 from jet() afterwards. A second Close does nothing.
void Database::Close() {
    // An open transaction of this file ends with it, rolled back (the journal undoes it).
    if (s_) s_->file.reset();
}

int TableDefs::Count() const {
    db_->jet();
    return static_cast<int>(db_->tableList().size());
}

// Positions run from 0 to Count() - 1. Count() relists if needed, so the bound is checked against
// the current tables.
TableDef TableDefs::operator[](int index) const {
    db_->jet();
    if (index < 0 || index >= Count())
        throw EngineError(err::ItemNotFound, "there is no table definition at position " + std::to_string(index));
    return TableDef(db_->tableList()[index]);
}

TableDef TableDefs::operator[](const std::string& name) const {
    const CodePage& codePage = db_->jet().codePage();
    for (const auto& table : db_->tableList())
        if (sameName(table->entry.name, name, codePage)) return TableDef(table);
    throw EngineError(err::ItemNotFound, "there is no table \"" + name + "\"");
}

}  // namespace tabrook

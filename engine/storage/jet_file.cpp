// JetFile::open: lock, recognise, then read the catalog.
#include "engine/storage/jet_file.h"

#include <vector>

#include "engine/storage/page_allocator.h"
#include "engine/storage/relationship_rules.h"
#include "engine/storage/required_fields.h"
#include "engine/value/engine_error.h"

namespace tabrook {

// Opens a database file and keeps what has been read from it until a rollback, a failed commit or
// a structure change. Opening takes the lock first, then rolls back a leftover journal, and only
// then reads the header, whose code page the catalog needs. Definitions and stores are built on
// first request and kept by tdef page, the stores over one shared page space and the cached
// definitions. forgetCaches drops them together and raises the generation, so references handed
// out earlier are invalid afterwards.
std::unique_ptr<JetFile> JetFile::open(Vfs& vfs, const std::string& path, bool readOnly, size_t cachePages) {
    // A journal left by an interrupted transaction must be rolled back, even by a reader.
    const bool hotJournal = vfs.exists(journalPathFor(path));
    std::unique_ptr<VfsFile> file;
    try {
        file = vfs.open(path, readOnly && !hotJournal ? OpenMode::ReadOnly : OpenMode::ReadWrite);
    } catch (const EngineError& e) {
        // Without a leftover journal, or for another error, the exception goes on unchanged.
        if (!hotJournal || e.number != err::CannotOpenForWriting) throw;
        throw EngineError(err::CannotOpenForWriting, "the file \"" + path +
                                                         "\" has an interrupted transaction to roll back, "
                                                         "but it cannot be opened for writing");
    }
    if (!file->tryLock())
        throw EngineError(err::FileInUse, "the file \"" + path + "\" is already in use");
    std::string note = hotJournal ? recoverHotJournal(vfs, path, *file) : std::string();

    std::vector<uint8_t> first(kPageSize);
    // A file shorter than a page leaves `first` shorter too, so readFileHeader gets just the bytes
    // that exist.
    first.resize(file->read(0, first.data(), kPageSize));
    const uint64_t size = file->size();

    std::unique_ptr<JetFile> jet(new JetFile());
    jet->path_ = path;
    jet->readOnly_ = readOnly;
    jet->recoveryNote_ = std::move(note);
    jet->header_ = readFileHeader(first, size, path);
    jet->codePage_ = &CodePage::get(jet->header_.codePage);
    jet->pager_ = std::make_unique<Pager>(vfs, path, std::move(file), readOnly, cachePages);
    jet->catalog_ = readCatalog(*jet->pager_, *jet->codePage_);
    jet->vfs_ = &vfs;
    return jet;
}

const TableDefinition& JetFile::tableDefinition(uint32_t tdefPage, const std::string& name) {
    auto& slot = definitions_[tdefPage];
    if (!slot) {
        // The slot is set last: if reading or loadRequiredFields throws, it stays null and the
        // next call starts again.
        auto def = std::make_unique<TableDefinition>(readTableDefinition(*pager_, tdefPage, *codePage_, name));
        loadRequiredFields(*this, *def);
        slot = std::move(def);
    }
    return *slot;
}

JetFile::~JetFile() = default;

void JetFile::forgetCaches() {
    // Stores go before the page space and definitions they were built over, and the space before
    // its allocator.
    stores_.clear();
    space_.reset();
    allocator_.reset();
    definitions_.clear();
    ++generation_;
}

void JetFile::beginTransaction() { pager_->begin(); }

void JetFile::commitTransaction() {
    try {
        pager_->commit();
    } catch (...) {
        forgetCaches();
        throw;
    }
}

void JetFile::rollbackTransaction() {
    try {
        pager_->rollback();
    } catch (...) {
        forgetCaches();
        throw;
    }
    forgetCaches();
    catalog_ = readCatalog(*pager_, *codePage_);
}

TableStore& JetFile::store(uint32_t tdefPage, const std::string& name) {
    if (!rules_) rules_ = makeRelationshipRules(*this);
    TableStore& store = makeStore(tdefPage, name);
    // Set on each call because the slot is shared with catalogStore, which may have made this
    // store without rules.
    store.setRules(rules_.get());
    return store;
}

TableStore& JetFile::catalogStore(uint32_t tdefPage, const std::string& name) {
    return makeStore(tdefPage, name);
}

TableStore& JetFile::makeStore(uint32_t tdefPage, const std::string& name) {
    auto& slot = stores_[tdefPage];
    if (!slot) {
        tableDefinition(tdefPage, name);
        TableDefinition& def = *definitions_[tdefPage];
        slot = std::make_unique<TableStore>(space(), def, *codePage_);
    }
    return *slot;
}

PageSpace& JetFile::space() {
    if (!allocator_) {
        allocator_ = std::make_unique<PageAllocator>(*pager_);
        space_ = std::make_unique<PageSpace>(*pager_, *allocator_);
    }
    return *space_;
}

void JetFile::structureChanged() {
    forgetCaches();
    catalog_ = readCatalog(*pager_, *codePage_);
}

}  // namespace tabrook

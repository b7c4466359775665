// JetFile: one open Jet 3 database file at the storage level: the exclusive lock, the header,
// the pager, the code page and the catalog, and the table definitions read so far.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/catalog.h"
#include "engine/storage/code_page.h"
#include "engine/storage/file_header.h"
#include "engine/storage/pager.h"
#include "engine/storage/page_space.h"
#include "engine/storage/table_definition.h"
#include "engine/storage/table_store.h"
#include "engine/storage/vfs.h"

namespace tabrook {

class JetFile {
public:
    // Opens and locks the file: 3024/3044/3051 from the file system, 3045 when another opener
    // holds it, 3343 when it is no Jet 3 database, 3049 when its catalog is damaged.
    static std::unique_ptr<JetFile> open(Vfs& vfs, const std::string& path, bool readOnly,
                                         size_t cachePages = Pager::kDefaultCachePages);

    const std::string& path() const { return path_; }
    bool readOnly() const { return readOnly_; }
    const FileHeader& header() const { return header_; }
    const CodePage& codePage() const { return *codePage_; }
    Pager& pager() { return *pager_; }
    const std::vector<CatalogEntry>& catalog() const { return catalog_; }
    // What opening had to do first (an interrupted transaction rolled back, a journal set aside).
    const std::string& recoveryNote() const { return recoveryNote_; }

    // The definition of the table whose tdef is on `tdefPage`, read once and kept until a
    // rollback (see generation()).
    const TableDefinition& tableDefinition(uint32_t tdefPage, const std::string& name);

    // Writing. Changes happen inside a transaction: an explicit one (begin ... commit or
    // rollback) or, for a change made outside one, its own (see change()).
    bool inTransaction() const { return pager_->inTransaction(); }
    void beginTransaction();
    void commitTransaction();
    // Undoes the transaction and forgets every cached definition, store and catalog entry.
    void rollbackTransaction();
    // Grows on every rollback and structure change: whoever keeps definitions or row ids re-reads
    // them then.
    uint64_t generation() const { return generation_; }
    // Throws 3051-style errors when the file cannot be changed (read-only, or broken by a failure).
    void checkWritable() const { pager_->checkWritable(); }
    // The rows of a table for changing; the store keeps every index of the table up to date and
    // enforces the relationships (cascades included).
    TableStore& store(uint32_t tdefPage, const std::string& name);
    // The rows of an engine table (MSysObjects, MSysACEs) for the catalog writer; the same store,
    // index entries included.
    TableStore& catalogStore(uint32_t tdefPage, const std::string& name);
    // Pages and usage maps, for changes of structure (tables created, dropped, extended).
    PageSpace& space();
    // After a table was created, dropped or given a column: re-reads the catalog and forgets every
    // cached definition and store; generation() grows, so their holders re-read them too.
    void structureChanged();

    // Runs `step` in the open transaction, or in a transaction of its own that is committed when
    // `step` succeeds and rolled back when it throws.
    template <typename F>
    void change(F&& step) {
        checkWritable();
        if (inTransaction()) {
            step();
            return;
        }
        beginTransaction();
        try {
            step();
        } catch (...) {
            if (inTransaction()) rollbackTransaction();
            throw;
        }
        commitTransaction();
    }

    // change() for a structure change: the cached catalog and definitions follow it, also when it
    // fails inside an open transaction.
    template <typename F>
    void changeStructure(F&& step) {
        change([&] {
            try {
                step();
            } catch (...) {
                try {
                    structureChanged();
                } catch (...) {  // the first error is the one to report
                }
                throw;
            }
            structureChanged();
        });
    }

    ~JetFile();

private:
    JetFile() = default;
    void forgetCaches();
    TableStore& makeStore(uint32_t tdefPage, const std::string& name);

    std::string path_;
    bool readOnly_ = false;
    std::string recoveryNote_;
    FileHeader header_;
    const CodePage* codePage_ = nullptr;
    std::unique_ptr<Pager> pager_;
    std::vector<CatalogEntry> catalog_;
    std::map<uint32_t, std::unique_ptr<TableDefinition>> definitions_;
    std::unique_ptr<PageAllocator> allocator_;
    std::unique_ptr<PageSpace> space_;
    std::map<uint32_t, std::unique_ptr<TableStore>> stores_;
    std::unique_ptr<RowRules> rules_;  // relationships, for the stores of user tables
    uint64_t generation_ = 0;
    Vfs* vfs_ = nullptr;
};

}  // namespace tabrook

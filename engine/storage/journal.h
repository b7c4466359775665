// The rollback journal beside a database ("name.mdb-journal"): the original images of the pages a
// transaction changes. Its header ties it to its database (file identity, original size, a random
// nonce) and every record carries a checksum, so a journal of another file or a torn one is never
// applied: it is set aside under a new name and the opener is told.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/pager_types.h"
#include "engine/storage/vfs.h"

namespace tabrook {

std::string journalPathFor(const std::string& databasePath);

struct JournalHeader {
    uint64_t originalSize = 0;  // the database's size in bytes when the transaction began
    uint64_t nonce = 0;
    std::string identity;       // VfsFile::identity() of the database
};

class JournalWriter {
public:
    // Creates the journal file and writes its header (not yet flushed).
    JournalWriter(Vfs& vfs, const std::string& path, const JournalHeader& header);
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Records are gathered in memory and written a batch at a time; sync, readRecord and a full
    // batch write them out.
    void append(uint32_t page, const PageBytes& original);
    // Writes and flushes what was appended since the last flush.
    void sync();
    bool synced() const { return synced_; }
    const JournalHeader& header() const { return header_; }
    // Reads back the record at `index` (0-based) into `page` and `bytes`.
    void readRecord(uint64_t index, uint32_t& page, PageBytes& bytes);
    uint64_t recordCount() const { return records_; }
    // Removes the journal: the one step that makes a transaction's changes final.
    void retire();

private:
    void writePending();

    Vfs& vfs_;
    std::string path_;
    JournalHeader header_;
    std::unique_ptr<VfsFile> file_;
    uint64_t records_ = 0;
    std::vector<uint8_t> pending_;  // the records after the first `written_`, not yet written
    uint64_t written_ = 0;
    bool synced_ = false;
};

// If a journal lies beside `databasePath`, rolls it back into `database` (which must be open for
// writing) and removes it; a journal that does not belong to the file or is torn is set aside.
// Returns a note for the user; empty when there was no journal.
std::string recoverHotJournal(Vfs& vfs, const std::string& databasePath, VfsFile& database);

}  // namespace tabrook

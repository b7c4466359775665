// Pager: the engine's only way to the pages of the file, and the keeper of transactions.
//
// States: Idle (reads only) -> InTransaction (begin) -> Idle (commit or rollback);
// any failed write, flush, commit or rollback -> Broken: every later write is refused until the
// file is reopened, which rolls the journal back.
//
// Rules, asserted in the code:
//  1. Before a page that existed when the transaction began is first changed, its original image
//     is appended to the journal.
//  2. The journal is flushed before any changed page is written to the database file.
//  3. Commit writes every changed page, flushes the database, then retires the journal in one step
//     (removing it); until that step a crash rolls the transaction back.
//  4. Pages past the transaction's original end are not journaled: rollback truncates them.
//  5. The cache holds at most its capacity; changed pages beyond it are written early (spilled),
//     which rule 2 makes safe, so memory does not grow with a transaction's size. A spill writes
//     the changed pages of the coldest quarter of the cache after one journal flush.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/storage/damage.h"
#include "engine/storage/journal.h"
#include "engine/storage/pager_types.h"
#include "engine/storage/vfs.h"

namespace tabrook {

class Pager {
public:
  // 32 MiB: the pages an insert keeps going back to (the leaves of a Text index over a million
  // rows) stay cached; past that, changed pages spill (rule 5).
  static constexpr size_t kDefaultCachePages = 16384;

  // `path` names the database file (its journal lies beside it); `vfs` is used for the journal.
  Pager(Vfs& vfs, std::string path, std::unique_ptr<VfsFile> file, bool readOnly,
        size_t cachePages = kDefaultCachePages);
  ~Pager();

  uint32_t pageCount() const { return pageCount_; }
  // The page's bytes; a page past the end of the file is damage, reported against `site`.
  PageRef page(uint32_t number, const DamageSite& site = {});
  VfsFile& file() { return *file_; }

  // Transactions.
  bool inTransaction() const { return state_ == State::InTransaction; }
  // Counts the transactions begun: what is known of the file inside one may not outlive it.
  uint64_t transactionNumber() const { return transactionNumber_; }
  void begin();
  // The page's bytes for changing (journaling its original first). Needs a transaction.
  PageBytes& modify(uint32_t number);
  // A new zeroed page at the end of the file, already changeable; returns its number.
  uint32_t appendPage();
  void commit();
  void rollback();
  // Throws when writing is not allowed: read-only file (3051) or an earlier failure (sticky).
  void checkWritable() const;
  bool broken() const { return state_ == State::Broken; }

private:
    enum class State { Idle, InTransaction, Broken };
    static constexpr uint32_t kNone = UINT32_MAX;
    // A cached page; slots are linked newest to oldest by their indexes.
    struct Slot {
        uint32_t number = 0;
        uint32_t newer = kNone, older = kNone;
        bool dirty = false;
        uint64_t linked = 0;  // moves_ when it was last made the newest
        std::shared_ptr<PageBytes> bytes;
    };

    Slot& load(uint32_t number, const DamageSite& site);
    Slot& cache(uint32_t number, std::shared_ptr<PageBytes> bytes, bool dirty);
    std::shared_ptr<PageBytes> freshBuffer();
    void unlink(uint32_t slot);
    void linkNewest(uint32_t slot);
    void dropSlot(uint32_t slot);
    void evictIfNeeded();
    void writeSorted(const std::vector<Slot*>& pages);
    void spill();
    bool journaled(uint32_t number) const {
        return number / 64 < journaled_.size() && (journaled_[number / 64] >> (number % 64) & 1);
    }
    void markJournaled(uint32_t number);
    void clearCache();
    void markBroken(const char* during);
    template <typename F>
    void guarded(const char* during, F&& step);

    Vfs& vfs_;
    std::string path_;
    std::unique_ptr<VfsFile> file_;
    bool readOnly_;
    size_t capacity_;
    uint32_t pageCount_ = 0;
    State state_ = State::Idle;
    std::string brokenReason_;

    // The page table: slotOf_[page number] is its slot + 1, or 0 when the page is not cached (one
    // u32 per page of the file). Slots that left the cache are reused, their buffers too when no
    // reader still holds them.
    std::vector<uint32_t> slotOf_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    std::vector<std::shared_ptr<PageBytes>> spareBuffers_;
    uint32_t newest_ = kNone, oldest_ = kNone;
    size_t cached_ = 0;
    uint64_t moves_ = 0;  // how many times a slot was made the newest

    // Transaction bookkeeping.
    uint32_t originalPageCount_ = 0;
    uint64_t transactionNumber_ = 0;
    std::vector<uint64_t> journaled_;  // a bit per page whose original image is in the journal
    bool spilled_ = false;
    std::unique_ptr<JournalWriter> journal_;
};

}  // namespace tabrook

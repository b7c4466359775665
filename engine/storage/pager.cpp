// Pager: page cache, changed pages, journal, commit, rollback. The rules are listed in pager.h.
#include "engine/storage/pager.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

#include "engine/value/engine_error.h"

namespace tabrook {
namespace {
constexpr int kReadOnly = 3027;
constexpr int kNoTransaction = 3034;
}  // namespace

Pager::Pager(Vfs& vfs, std::string path, std::unique_ptr<VfsFile> file, bool readOnly, size_t cachePages)
    : vfs_(vfs), path_(std::move(path)), file_(std::move(file)), readOnly_(readOnly),
      capacity_(cachePages < 16 ? 16 : cachePages) {
    pageCount_ = static_cast<uint32_t>(file_->size() / kPageSize);
}

Pager::~Pager() {
    if (state_ == State::InTransaction) {
        try {
            rollback();
        } catch (const EngineError&) {
            // The journal stays on disk; the next opener rolls it back.
        }
    }
}

void Pager::checkWritable() const {
    if (readOnly_) throw EngineError(kReadOnly, "the database \"" + path_ + "\" was opened read-only");
    if (state_ == State::Broken)
        throw EngineError(kReadOnly, "the database \"" + path_ + "\" refuses changes after a failed " +
                                         brokenReason_ + "; close and reopen it");
}

void Pager::markBroken(const char* during) {
    state_ = State::Broken;
    brokenReason_ = during;
    // Nothing cached can be vouched for now: read the file afresh.
    lru_.clear();
    index_.clear();
    journal_.reset();
}

template <typename F>
void Pager::guarded(const char* during, F&& step) {
    try {
        step();
    } catch (const EngineError&) {
        markBroken(during);
        throw;
    }
}

Pager::Entry& Pager::load(uint32_t number, const DamageSite& site) {
    if (auto found = index_.find(number); found != index_.end()) {
        if (found->second != lru_.begin()) lru_.splice(lru_.begin(), lru_, found->second);
        return lru_.front();
    }
    if (number >= pageCount_) {
        DamageSite where = site;
        where.page = number;
        raiseDamage(where, "the page lies past the end of the file (" + std::to_string(pageCount_) + " pages)");
    }
    auto bytes = std::make_shared<PageBytes>();
    if (file_->read(uint64_t(number) * kPageSize, bytes->data(), kPageSize) != kPageSize) {
        DamageSite where = site;
        where.page = number;
        raiseDamage(where, "the page could not be read in full");
    }
    lru_.push_front(Entry{number, std::move(bytes), false});
    index_[number] = lru_.begin();
    evictIfNeeded();
    return lru_.front();
}

PageRef Pager::page(uint32_t number, const DamageSite& site) {
    if (!lru_.empty() && lru_.front().number == number) return lru_.front().bytes;
    return load(number, site).bytes;
}

// Writes changed pages, sorted by page number, after one flush of the journal: neighbours go out
// together in one write of up to kMaxRun pages, so the buffer stays small whatever the batch.
void Pager::writeSorted(const std::vector<Entry*>& pages) {
    if (pages.empty()) return;
    if (journal_) journal_->sync();  // rule 2, once for the whole batch
    assert(!journal_ || journal_->synced());
    constexpr size_t kMaxRun = 64;
    std::vector<uint8_t> run;
    for (size_t first = 0; first < pages.size();) {
        size_t last = first + 1;
        while (last < pages.size() && last - first < kMaxRun &&
               pages[last]->number == pages[last - 1]->number + 1)
            ++last;
        run.resize((last - first) * kPageSize);
        for (size_t i = first; i < last; ++i) {
            assert(pages[i]->dirty);
            assert(pages[i]->number >= originalPageCount_ || journaled_.count(pages[i]->number));  // rule 1
            std::memcpy(run.data() + (i - first) * kPageSize, pages[i]->bytes->data(), kPageSize);
        }
        file_->write(uint64_t(pages[first]->number) * kPageSize, run.data(), run.size());
        for (size_t i = first; i < last; ++i) pages[i]->dirty = false;
        first = last;
    }
}

// The coldest page must leave and is changed: the changed pages of the coldest quarter of the
// cache go out with it, so a transaction larger than the cache flushes the journal once per batch,
// not once per page. They stay cached, clean, and later leave without a write.
void Pager::spill() {
    std::vector<Entry*> batch;
    const size_t quarter = std::max<size_t>(1, capacity_ / 4);
    size_t scanned = 0;
    for (auto it = lru_.rbegin(); it != lru_.rend() && scanned < quarter; ++it, ++scanned)
        if (it->dirty) batch.push_back(&*it);
    std::sort(batch.begin(), batch.end(), [](Entry* a, Entry* b) { return a->number < b->number; });
    writeSorted(batch);
    spilled_ = true;
}

void Pager::evictIfNeeded() {
    while (lru_.size() > capacity_) {
        if (lru_.back().dirty) guarded("write", [&] { spill(); });  // rule 5
        assert(!lru_.back().dirty);
        index_.erase(lru_.back().number);
        lru_.pop_back();
    }
}

void Pager::begin() {
    checkWritable();
    if (state_ == State::InTransaction)
        throw EngineError(3001, "a transaction is already in progress on \"" + path_ + "\"");
    originalPageCount_ = pageCount_;
    ++transactionNumber_;
    journaled_.clear();
    spilled_ = false;
    state_ = State::InTransaction;
}

PageBytes& Pager::modify(uint32_t number) {
    checkWritable();
    if (state_ != State::InTransaction) throw EngineError(kNoTransaction, "changing a page needs a transaction");
    Entry& entry = load(number, {});
    if (!entry.dirty) {
        if (number < originalPageCount_ && !journaled_.count(number)) {
            guarded("write", [&] {
                if (!journal_)
                    journal_ = std::make_unique<JournalWriter>(
                        vfs_, journalPathFor(path_),
                        JournalHeader{file_->size(), 0, file_->identity()});
                journal_->append(number, *entry.bytes);  // rule 1
            });
            journaled_.insert(number);
        }
        entry.dirty = true;
    }
    return *entry.bytes;
}

uint32_t Pager::appendPage() {
    checkWritable();
    if (state_ != State::InTransaction) throw EngineError(kNoTransaction, "adding a page needs a transaction");
    if (!journal_) {
        // Even a transaction that only adds pages needs its journal: it records where to truncate.
        guarded("write", [&] {
            journal_ = std::make_unique<JournalWriter>(vfs_, journalPathFor(path_),
                                                       JournalHeader{file_->size(), 0, file_->identity()});
        });
    }
    const uint32_t number = pageCount_++;
    lru_.push_front(Entry{number, std::make_shared<PageBytes>(), true});
    index_[number] = lru_.begin();
    evictIfNeeded();
    return number;
}

void Pager::commit() {
    if (state_ != State::InTransaction) throw EngineError(kNoTransaction, "there is no transaction to commit");
    if (!journal_) {
        state_ = State::Idle;
        return;
    }
    guarded("commit", [&] {
        std::vector<Entry*> dirty;
        for (Entry& entry : lru_)
            if (entry.dirty) dirty.push_back(&entry);
        std::sort(dirty.begin(), dirty.end(), [](Entry* a, Entry* b) { return a->number < b->number; });
        writeSorted(dirty);
        file_->sync();         // rule 3: every page is on disk ...
        journal_->retire();    // ... before the journal goes
        journal_.reset();
    });
    journaled_.clear();
    state_ = State::Idle;
}

void Pager::rollback() {
    if (state_ != State::InTransaction) throw EngineError(kNoTransaction, "there is no transaction to roll back");
    // Drop every cached page the transaction touched, changed or spilled.
    for (auto it = lru_.begin(); it != lru_.end();) {
        if (it->dirty || it->number >= originalPageCount_ || journaled_.count(it->number)) {
            index_.erase(it->number);
            it = lru_.erase(it);
        } else {
            ++it;
        }
    }
    if (journal_) {
        guarded("rollback", [&] {
            if (spilled_) {
                PageBytes original;
                for (uint64_t i = 0; i < journal_->recordCount(); ++i) {
                    uint32_t number = 0;
                    journal_->readRecord(i, number, original);
                    file_->write(uint64_t(number) * kPageSize, original.data(), kPageSize);
                }
            }
            if (file_->size() != journal_->header().originalSize) file_->truncate(journal_->header().originalSize);
            if (spilled_) file_->sync();
            journal_->retire();
            journal_.reset();
        });
    }
    pageCount_ = originalPageCount_;
    journaled_.clear();
    spilled_ = false;
    state_ = State::Idle;
}

}  // namespace tabrook

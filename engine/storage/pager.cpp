// Pager: page cache, changed pages, journal, commit, rollback. The rules are listed in pager.h.
#include "engine/storage/pager.h"

#include <algorithm>
#include <cassert>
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

void Pager::writeOut(Entry& entry) {
    assert(entry.dirty);
    // Rule 2: the originals reach the disk before any page is overwritten.
    if (journal_) journal_->sync();
    assert(entry.number >= originalPageCount_ || journaled_.count(entry.number));
    file_->write(uint64_t(entry.number) * kPageSize, entry.bytes->data(), kPageSize);
    entry.dirty = false;
}

void Pager::evictIfNeeded() {
    while (lru_.size() > capacity_) {
        Entry& victim = lru_.back();
        if (victim.dirty) {
            guarded("write", [&] { writeOut(victim); });  // rule 5
            spilled_ = true;
        }
        index_.erase(victim.number);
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
        for (Entry* entry : dirty) writeOut(*entry);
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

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

void Pager::clearCache() {
    slotOf_.clear();
    slots_.clear();
    freeSlots_.clear();
    newest_ = oldest_ = kNone;
    cached_ = 0;
}

void Pager::markBroken(const char* during) {
    state_ = State::Broken;
    brokenReason_ = during;
    // Nothing cached can be vouched for now: read the file afresh.
    clearCache();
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

void Pager::unlink(uint32_t s) {
    Slot& slot = slots_[s];
    (slot.newer != kNone ? slots_[slot.newer].older : newest_) = slot.older;
    (slot.older != kNone ? slots_[slot.older].newer : oldest_) = slot.newer;
    slot.newer = slot.older = kNone;
}

void Pager::linkNewest(uint32_t s) {
    Slot& slot = slots_[s];
    slot.newer = kNone;
    slot.older = newest_;
    (newest_ != kNone ? slots_[newest_].newer : oldest_) = s;
    newest_ = s;
    slot.linked = ++moves_;
}

std::shared_ptr<PageBytes> Pager::freshBuffer() {
    if (spareBuffers_.empty()) return std::make_shared<PageBytes>();
    std::shared_ptr<PageBytes> bytes = std::move(spareBuffers_.back());
    spareBuffers_.pop_back();
    return bytes;
}

// Puts a page in a free slot as the newest, then makes room: the slot itself never leaves, as
// the cache holds at least 16 pages. No slot reference is held across a call of this (slots_ may
// grow).
Pager::Slot& Pager::cache(uint32_t number, std::shared_ptr<PageBytes> bytes, bool dirty) {
    uint32_t s;
    if (!freeSlots_.empty()) {
        s = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        s = uint32_t(slots_.size());
        slots_.emplace_back();
    }
    Slot& slot = slots_[s];
    slot.number = number;
    slot.bytes = std::move(bytes);
    slot.dirty = dirty;
    if (number >= slotOf_.size()) slotOf_.resize(size_t(number) + 1);
    slotOf_[number] = s + 1;
    linkNewest(s);
    ++cached_;
    evictIfNeeded();
    return slot;
}

// A buffer no reader holds any more is kept for the next page read in.
void Pager::dropSlot(uint32_t s) {
    Slot& slot = slots_[s];
    unlink(s);
    slotOf_[slot.number] = 0;
    if (slot.bytes.use_count() == 1 && spareBuffers_.size() < 64)
        spareBuffers_.push_back(std::move(slot.bytes));
    slot.bytes.reset();
    slot.dirty = false;
    freeSlots_.push_back(s);
    --cached_;
}

Pager::Slot& Pager::load(uint32_t number, const DamageSite& site) {
    if (number < slotOf_.size())
        if (const uint32_t found = slotOf_[number]) {
            // A slot made the newest fewer than capacity/8 moves ago is still among the newest
            // eighth (each move puts one slot before it), far from eviction and from the
            // quarter a spill writes: it is left where it is.
            const uint32_t s = found - 1;
            if (moves_ - slots_[s].linked >= capacity_ / 8) {
                unlink(s);
                linkNewest(s);
            }
            return slots_[s];
        }
    if (number >= pageCount_) {
        DamageSite where = site;
        where.page = number;
        raiseDamage(where, "the page lies past the end of the file (" + std::to_string(pageCount_) + " pages)");
    }
    std::shared_ptr<PageBytes> bytes = freshBuffer();
    if (file_->read(uint64_t(number) * kPageSize, bytes->data(), kPageSize) != kPageSize) {
        DamageSite where = site;
        where.page = number;
        raiseDamage(where, "the page could not be read in full");
    }
    return cache(number, std::move(bytes), false);
}

PageRef Pager::page(uint32_t number, const DamageSite& site) {
    if (newest_ != kNone && slots_[newest_].number == number) return slots_[newest_].bytes;
    return load(number, site).bytes;
}

// Writes changed pages, sorted by page number, after one flush of the journal: neighbours go out
// together in one write of up to kMaxRun pages, so the buffer stays small whatever the batch.
void Pager::writeSorted(const std::vector<Slot*>& pages) {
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
            assert(pages[i]->number >= originalPageCount_ ||
                   journaled(pages[i]->number));  // rule 1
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
    std::vector<Slot*> batch;
    const size_t quarter = std::max<size_t>(1, capacity_ / 4);
    size_t scanned = 0;
    for (uint32_t s = oldest_; s != kNone && scanned < quarter; s = slots_[s].newer, ++scanned)
        if (slots_[s].dirty) batch.push_back(&slots_[s]);
    std::sort(batch.begin(), batch.end(), [](Slot* a, Slot* b) { return a->number < b->number; });
    writeSorted(batch);
    spilled_ = true;
}

void Pager::evictIfNeeded() {
    while (cached_ > capacity_) {
        if (slots_[oldest_].dirty) guarded("write", [&] { spill(); });  // rule 5
        assert(!slots_[oldest_].dirty);
        dropSlot(oldest_);
    }
}

void Pager::markJournaled(uint32_t number) {
    if (number / 64 >= journaled_.size()) journaled_.resize(number / 64 + 1);
    journaled_[number / 64] |= uint64_t(1) << (number % 64);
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
    Slot& slot = load(number, {});
    if (!slot.dirty) {
        if (number < originalPageCount_ && !journaled(number)) {
            guarded("write", [&] {
                if (!journal_)
                    journal_ = std::make_unique<JournalWriter>(
                        vfs_, journalPathFor(path_),
                        JournalHeader{file_->size(), 0, file_->identity()});
                journal_->append(number, *slot.bytes);  // rule 1
            });
            markJournaled(number);
        }
        slot.dirty = true;
    }
    return *slot.bytes;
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
    std::shared_ptr<PageBytes> bytes = freshBuffer();
    bytes->fill(0);
    cache(number, std::move(bytes), true);
    return number;
}

void Pager::commit() {
    if (state_ != State::InTransaction) throw EngineError(kNoTransaction, "there is no transaction to commit");
    if (!journal_) {
        state_ = State::Idle;
        return;
    }
    guarded("commit", [&] {
        std::vector<Slot*> dirty;
        for (Slot& slot : slots_)
            if (slot.dirty) dirty.push_back(&slot);
        std::sort(dirty.begin(), dirty.end(),
                  [](Slot* a, Slot* b) { return a->number < b->number; });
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
    for (uint32_t s = 0; s < slots_.size(); ++s) {
        const Slot& slot = slots_[s];
        if (slot.bytes &&
            (slot.dirty || slot.number >= originalPageCount_ || journaled(slot.number)))
            dropSlot(s);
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

// CandidatePages: pages gathered in memory and written with pwrite at the file's end, read back
// with pread into a direct-mapped cache of pages; runs merged by a heap of their next entries.
#include "engine/sql/candidate_pages.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <queue>
#include <string>

#include "engine/sql/spilled_row_codec.h"
#include "engine/storage/temporary_file.h"
#include "engine/value/engine_error.h"

namespace tabrook::sql {
namespace {

constexpr int kTempFileFailed = 3183;  // the engine's "not enough space on temporary disk"
constexpr size_t kPageBytes = 4096;
constexpr size_t kEntryBytes = 8 + 4 + 4;  // key, position, value end

[[noreturn]] void tempFileFailed(const char* what) {
    throw EngineError(kTempFileFailed, std::string("cannot ") + what +
                                           " the temporary file of a sub-query's candidates: the "
                                           "disk may be full or the temporary folder not writable");
}

template <typename T>
void appendArray(const std::vector<T>& items, std::vector<uint8_t>& out) {
    const auto* p = reinterpret_cast<const uint8_t*>(items.data());
    out.insert(out.end(), p, p + items.size() * sizeof(T));
}

}  // namespace

CandidatePages::CandidatePages(const OpenFile& open, size_t cacheBytes)
    : file_(open ? open() : openTemporaryStream()),
      cache_(std::max<size_t>(1, cacheBytes / kPageBytes)) {
    if (!file_) tempFileFailed("make");
}

void CandidatePages::setCacheBytes(size_t bytes) {
    cache_ = std::vector<CachedPage>(std::max<size_t>(1, bytes / kPageBytes));
}

std::unique_ptr<CandidatePages> CandidatePages::merge(
    std::vector<std::unique_ptr<CandidatePages>> runs, const OpenFile& open, size_t cacheBytes) {
    auto merged = std::make_unique<CandidatePages>(open, cacheBytes);
    struct Cursor {
        const CandidatePages* run;
        size_t page;
        uint32_t entry;
        Loaded loaded;
        uint64_t key() const { return loaded.key(entry); }
        uint32_t position() const { return loaded.position(entry); }
    };
    auto after = [](const Cursor& a, const Cursor& b) {  // the heap's "less": a comes out later
        if (a.key() != b.key()) return a.key() > b.key();
        return a.position() > b.position();
    };
    std::priority_queue<Cursor, std::vector<Cursor>, decltype(after)> heap(after);
    for (const auto& run : runs)
        if (!run->pages_.empty()) heap.push({run.get(), 0, 0, run->load(0)});
    while (!heap.empty()) {
        Cursor c = heap.top();
        heap.pop();
        merged->appendEncoded(c.key(), c.position(), c.loaded.valueBytes(c.entry),
                              c.loaded.valueSize(c.entry));
        if (++c.entry == c.loaded.count) {
            if (++c.page == c.run->pages_.size()) continue;
            c.entry = 0;
            c.loaded = c.run->load(c.page);
        }
        heap.push(c);
    }
    merged->finish();
    return merged;
}

Value CandidatePages::Loaded::value(uint32_t i) const {
    const uint8_t* values = base + 16 * size_t(count);
    const uint8_t* at = values + (i == 0 ? 0 : valueEnd(i - 1));
    const uint8_t* end = values + valueEnd(i);
    Row row = readRowBytes(at, end);
    if (row.size() != 1 || at != end) tempFileFailed("read");
    return std::move(row[0]);
}

void CandidatePages::append(uint64_t key, uint32_t position, const Value& value) {
    encoded_.clear();
    encoding_[0] = value;
    appendRowBytes(encoding_, encoded_);
    appendEncoded(key, position, encoded_.data(), encoded_.size());
}

void CandidatePages::appendEncoded(uint64_t key, uint32_t position, const uint8_t* bytes,
                                   size_t size) {
    const size_t filled = keys_.size() * kEntryBytes + values_.size();
    if (!keys_.empty() && filled + kEntryBytes + size > kPageBytes) writePage();
    keys_.push_back(key);
    positions_.push_back(position);
    values_.insert(values_.end(), bytes, bytes + size);
    valueEnds_.push_back(uint32_t(values_.size()));
}

void CandidatePages::finish() {
    if (!keys_.empty()) writePage();
}

void CandidatePages::writePage() {
    std::vector<uint8_t> bytes;
    bytes.reserve(keys_.size() * kEntryBytes + values_.size());
    appendArray(keys_, bytes);
    appendArray(positions_, bytes);
    appendArray(valueEnds_, bytes);
    bytes.insert(bytes.end(), values_.begin(), values_.end());
    const int fd = fileno(file_.get());
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(fileEnd_ + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) tempFileFailed("write");
        done += size_t(n);
    }
    uint32_t firstPosition = UINT32_MAX;
    for (uint32_t p : positions_) firstPosition = std::min(firstPosition, p);
    pages_.push_back(
        {keys_.front(), fileEnd_, uint32_t(bytes.size()), uint32_t(keys_.size()), firstPosition});
    lastKeys_.push_back(keys_.back());
    fileEnd_ += bytes.size();
    keys_.clear();
    positions_.clear();
    valueEnds_.clear();
    values_.clear();
}

CandidatePages::Loaded CandidatePages::load(size_t page) const {
    const Page& p = pages_[page];
    CachedPage& slot = cache_[page % cache_.size()];
    if (slot.page != page) {
        slot.page = SIZE_MAX;
        slot.bytes.resize(p.bytes);
        const int fd = fileno(file_.get());
        size_t done = 0;
        while (done < p.bytes) {
            const ssize_t n =
                ::pread(fd, slot.bytes.data() + done, p.bytes - done, off_t(p.offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) tempFileFailed("read");
            done += size_t(n);
        }
        slot.page = page;
    }
    Loaded loaded;
    loaded.base = slot.bytes.data();
    loaded.count = p.count;
    return loaded;
}

}  // namespace tabrook::sql

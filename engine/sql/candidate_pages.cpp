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
// These 16 bytes are the fixed part of an entry, and Loaded counts on them: with n entries,
// positions start at byte 8n, value ends at 12n and values at 16n.
constexpr size_t kEntryBytes = 8 + 4 + 4;  // key, position, value end

[[noreturn]] void tempFileFailed(const char* what) {
    throw EngineError(kTempFileFailed, std::string("cannot ") + what +
                                           " the temporary file of a sub-query's candidates: the "
                                           "disk may be full or the temporary folder not writable");
}

// Copies the items as they lie in memory, in the machine's own byte order; Loaded reads them back
// the same way with memcpy.
template <typename T>
void appendArray(const std::vector<T>& items, std::vector<uint8_t>& out) {
    const auto* p = reinterpret_cast<const uint8_t*>(items.data());
    out.insert(out.end(), p, p + items.size() * sizeof(T));
}

}  // namespace

// At least one cache slot is made even for a budget of 0, because load takes the page number
// modulo the slot count.
CandidatePages::CandidatePages(const OpenFile& open, size_t cacheBytes)
    : file_(open ? open() : openTemporaryStream()),
      cache_(std::max<size_t>(1, cacheBytes / kPageBytes)) {
    if (!file_) tempFileFailed("make");
}

// Replaces the slots, so pages cached so far are dropped and read again when needed. 10000 bytes
// give 2 slots.
void CandidatePages::setCacheBytes(size_t bytes) {
    cache_ = std::vector<CachedPage>(std::max<size_t>(1, bytes / kPageBytes));
}

std::unique_ptr<CandidatePages> CandidatePages::merge(const CandidatePages& runs,
                                                      const std::vector<size_t>& runEnds,
                                                      const OpenFile& open, size_t cacheBytes) {
    auto merged = std::make_unique<CandidatePages>(open, cacheBytes);
    struct Cursor {
        size_t page, end;
        uint32_t entry = 0;
        std::vector<uint8_t> bytes;  // the page `page`
        Loaded loaded;
        uint64_t key() const { return loaded.key(entry); }
        uint32_t position() const { return loaded.position(entry); }
    };
    std::vector<Cursor> cursors;
    cursors.reserve(runEnds.size());
    // Each cursor reads into its own buffer rather than through load, where two runs' pages could
    // share a slot and overwrite each other.
    auto read = [&](Cursor& c) {
        runs.readPage(c.page, c.bytes);
        c.loaded = {c.bytes.data(), runs.pages_[c.page].count};
        c.entry = 0;
    };
    size_t start = 0;
    for (const size_t end : runEnds) {
        // An empty run gets no cursor, as it has no page to read: ends {3, 3, 5} give cursors over
        // pages 0 to 2 and 3 to 4.
        if (start < end) {
            cursors.push_back({start, end});
            read(cursors.back());
        }
        start = end;
    }
    // priority_queue puts its greatest element on top, so the order is reversed to bring up the
    // lowest key and, among equal keys, the lowest position.
    auto after = [&](size_t a, size_t b) {  // the heap's "less": cursor a's entry comes later
        const Cursor &x = cursors[a], &y = cursors[b];
        if (x.key() != y.key()) return x.key() > y.key();
        return x.position() > y.position();
    };
    std::priority_queue<size_t, std::vector<size_t>, decltype(after)> heap(after);
    for (size_t i = 0; i < cursors.size(); ++i) heap.push(i);
    while (!heap.empty()) {
        // The cursor leaves the heap before it advances, since the heap compares cursors by their
        // current entries and a change in place would break its order.
        const size_t i = heap.top();
        heap.pop();
        Cursor& c = cursors[i];
        // The value is copied still encoded, before read can overwrite the buffer it lies in.
        merged->appendEncoded(c.key(), c.position(), c.loaded.valueBytes(c.entry),
                              c.loaded.valueSize(c.entry));
        if (++c.entry == c.loaded.count) {
            // A run whose last page is used up isn't pushed back; the loop ends when every run is.
            if (++c.page == c.end) continue;
            read(c);
        }
        heap.push(i);
    }
    merged->finish();
    return merged;
}

Value CandidatePages::Loaded::value(uint32_t i) const {
    const uint8_t* values = base + 16 * size_t(count);
    const uint8_t* at = values + (i == 0 ? 0 : valueEnd(i - 1));
    const uint8_t* end = values + valueEnd(i);
    Row row = readRowBytes(at, end);
    // The bytes must decode to a row of exactly one value and be used up entirely; anything else
    // is reported as a failed read.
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
    // The page is closed before an entry that would overfill it. With 100-byte values an entry
    // takes 116 bytes: 35 fill 4060, and the 36th starts a new page. An entry too large for any
    // page is still accepted on an empty one, so a page can exceed kPageBytes.
    if (!keys_.empty() && filled + kEntryBytes + size > kPageBytes) writePage();
    keys_.push_back(key);
    positions_.push_back(position);
    values_.insert(values_.end(), bytes, bytes + size);
    valueEnds_.push_back(uint32_t(values_.size()));
}

// Closing the page at a run's end keeps two runs from sharing one, which would put its keys out of
// order. With nothing pending it does nothing.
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
    // pwrite may write only part of the bytes or be interrupted by a signal, so it's repeated from
    // where it stopped.
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(fileEnd_ + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) tempFileFailed("write");
        done += size_t(n);
    }
    // Entries lie in key order, so the least position can be anywhere on the page; forEach uses it
    // to skip whole pages.
    uint32_t firstPosition = UINT32_MAX;
    for (uint32_t p : positions_) firstPosition = std::min(firstPosition, p);
    // The page is recorded only once fully written, so a failed write leaves pages_ and fileEnd_
    // unchanged.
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
    CachedPage& slot = cache_[page % cache_.size()];
    if (slot.page != page) {
        // The slot is marked empty first: if readPage throws, it must not claim its old page over
        // bytes already overwritten.
        slot.page = SIZE_MAX;
        readPage(page, slot.bytes);
        slot.page = page;
    }
    return {slot.bytes.data(), pages_[page].count};
}

void CandidatePages::readPage(size_t page, std::vector<uint8_t>& into) const {
    const Page& p = pages_[page];
    into.resize(p.bytes);
    const int fd = fileno(file_.get());
    size_t done = 0;
    while (done < p.bytes) {
        const ssize_t n = ::pread(fd, into.data() + done, p.bytes - done, off_t(p.offset + done));
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 means the file ended before the page did, which counts as a failure too.
        if (n <= 0) tempFileFailed("read");
        done += size_t(n);
    }
}

}  // namespace tabrook::sql

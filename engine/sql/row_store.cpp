// RowStore: rows in memory until the budget is spent, then appended to an unlinked temporary
// file in blocks (openTemporaryStream, the folder the spilling sort uses), read back with pread.
#include "engine/sql/row_store.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "engine/sql/held_bytes.h"
#include "engine/sql/spilled_row_codec.h"
#include "engine/storage/temporary_file.h"
#include "engine/value/engine_error.h"

namespace tabrook::sql {
namespace {

constexpr int kTempFileFailed = 3183;  // the engine's "not enough space on temporary disk"
// A threshold, not a fixed size: a block runs over it by the rest of its last row, and falls short
// of it when at() writes the pending rows early.
constexpr size_t kBlockBytes = size_t(32) << 10;
constexpr size_t kCachedBlocks = 4;

[[noreturn]] void tempFileFailed(const char* what) {
    throw EngineError(kTempFileFailed, std::string("cannot ") + what +
                                           " the temporary file of a query's rows: the disk may "
                                           "be full or the temporary folder not writable");
}

}  // namespace

RowStore::RowStore(size_t memoryBytes, OpenFile open)
    : memoryBytes_(memoryBytes), open_(std::move(open)) {}

// Once the file exists every later row goes to it, even one that would fit the budget, so memory_
// holds positions 0 up to its size without gaps. With a budget of 1000 and 900 held, a 200-byte
// row opens the file, and a 50-byte row after it follows it there.
void RowStore::push_back(Row row) {
    if (!file_) {
        const size_t bytes = rowBytes(row);
        if (heldBytes_ + bytes <= memoryBytes_) {
            heldBytes_ += bytes;
            memory_.push_back(std::move(row));
            ++count_;
            return;
        }
        file_.reset(open_ ? open_() : openTemporaryStream());
        if (!file_) tempFileFailed("make");
        pendingFirst_ = count_;
    }
    if (pending_.empty()) pendingFirst_ = count_;
    appendRowBytes(row, pending_);
    ++count_;
    if (pending_.size() >= kBlockBytes) writePending();
}

void RowStore::writePending() const {
    if (pending_.empty()) return;
    // pwrite and pread take their own offsets and bypass the stdio buffer, so no flush or seek is
    // needed between them.
    const int fd = fileno(file_.get());
    size_t done = 0;
    while (done < pending_.size()) {
        const ssize_t n =
            ::pwrite(fd, pending_.data() + done, pending_.size() - done, off_t(fileEnd_ + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) tempFileFailed("write");
        done += size_t(n);
    }
    // Indexed only when all its bytes are written: if a write throws, pending_ and fileEnd_ are
    // unchanged and the next try starts at the same offset.
    blocks_.push_back({pendingFirst_, fileEnd_, uint32_t(pending_.size())});
    fileEnd_ += pending_.size();
    pending_.clear();
    pendingFirst_ = count_;
}

// Returns the block from the cache, or decodes it into a new slot or, with the cache full, the
// least recently used one.
const RowStore::CachedBlock& RowStore::load(size_t block) const {
    ++uses_;
    for (CachedBlock& c : cache_)
        if (c.block == block) {
            c.used = uses_;
            return c;
        }
    CachedBlock* slot = nullptr;
    if (cache_.size() < kCachedBlocks) {
        slot = &cache_.emplace_back();
    } else {
        slot = &*std::min_element(
            cache_.begin(), cache_.end(),
            [](const CachedBlock& a, const CachedBlock& b) { return a.used < b.used; });
    }
    // The slot names no block while it is refilled, so a read that throws cannot leave a false
    // cache hit.
    slot->block = SIZE_MAX;
    slot->rows.clear();
    const Block& b = blocks_[block];
    std::vector<uint8_t> bytes(b.bytes);
    const int fd = fileno(file_.get());
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pread(fd, bytes.data() + done, bytes.size() - done, off_t(b.offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) tempFileFailed("read");
        done += size_t(n);
    }
    // A block's row count is not stored but is the distance to the next first row: a last block
    // from row 250 with pendingFirst_ at 400 holds 150.
    const size_t next = block + 1 < blocks_.size() ? blocks_[block + 1].firstRow
                        : pending_.empty()         ? count_
                                                   : pendingFirst_;
    const size_t rows = next - b.firstRow;
    slot->rows.reserve(rows);
    const uint8_t* at = bytes.data();
    const uint8_t* end = at + bytes.size();
    while (at < end) slot->rows.push_back(readRowBytes(at, end));
    if (slot->rows.size() != rows) tempFileFailed("read");
    slot->block = block;
    slot->used = uses_;
    return *slot;
}

const Row& RowStore::at(size_t i) const {
    if (i >= count_)
        throw std::out_of_range("row " + std::to_string(i) + " of " + std::to_string(count_));
    if (i < memory_.size()) return memory_[i];
    // load() reads only written blocks, so a row still pending is written out first.
    if (!pending_.empty() && i >= pendingFirst_) writePending();
    const auto after =
        std::upper_bound(blocks_.begin(), blocks_.end(), i,
                         [](size_t row, const Block& b) { return row < b.firstRow; });
    // With blocks starting at rows 100, 250 and 400, row 260 finds the third, steps back to the
    // second and takes its row 10.
    const size_t block = size_t(after - blocks_.begin()) - 1;
    return load(block).rows[i - blocks_[block].firstRow];
}

}  // namespace tabrook::sql

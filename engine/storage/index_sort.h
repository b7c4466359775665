// IndexEntrySorter: index entries (key ‖ row pointer) sorted with bounded memory. Entries gather in
// memory up to a budget; each full batch is sorted and written as a run to a temporary file in the
// temp folder (removed from the folder at once, so nothing is left behind); reading merges the
// runs with the last batch, which stays in memory.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/storage/vfs.h"

namespace tabrook {

// How many bytes `a` and `b` share at their start, at most `limit` (both hold that many), compared
// eight at a time.
inline size_t sharedPrefixLength(const uint8_t* a, const uint8_t* b, size_t limit) {
    size_t k = 0;
    for (; k + 8 <= limit; k += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + k, 8);
        std::memcpy(&y, b + k, 8);
        if (x != y) {  // the first differing byte holds the lowest set bit of x ^ y
            const uint64_t differ = x ^ y;
            const bool little = std::endian::native == std::endian::little;
            return k + size_t(little ? __builtin_ctzll(differ) : __builtin_clzll(differ)) / 8;
        }
    }
    while (k < limit && a[k] == b[k]) ++k;
    return k;
}

// A new file in the temp folder, already removed from it: it lives while it is open.
std::unique_ptr<VfsFile> openTemporaryFile();

class IndexEntrySorter {
  public:
    static constexpr size_t kDefaultMemoryBudget = size_t(24) << 20;

    explicit IndexEntrySorter(size_t memoryBudget = kDefaultMemoryBudget);
    ~IndexEntrySorter();
    IndexEntrySorter(const IndexEntrySorter&) = delete;
    IndexEntrySorter& operator=(const IndexEntrySorter&) = delete;

    // Adds one entry with one flag of the caller's (for the index build: its key holds a Null).
    void add(std::span<const uint8_t> entry, bool flag);
    size_t size() const { return count_; }
    size_t runsWritten() const { return runs_.size(); }

    // Hands every entry to `visit` in ascending byte order. May be called again; no more adds
    // after.
    void forEach(const std::function<void(std::span<const uint8_t> entry, bool flag)>& visit);

  private:
    struct Record {
        uint64_t head;  // eight bytes after the batch's common prefix, big-endian
        uint32_t at;    // in arena_
        uint16_t length;
        bool flag;
    };
    struct Run {
        uint64_t begin, end;
    };
    class RunReader;

    void sortBatch();
    void writeRun();
    VfsFile& file();

    size_t budget_;
    size_t count_ = 0;
    std::vector<uint8_t> arena_;
    std::vector<Record> records_;
    bool sorted_ = false;
    std::vector<Run> runs_;
    uint64_t fileEnd_ = 0;
    std::unique_ptr<VfsFile> file_;
};

}  // namespace tabrook

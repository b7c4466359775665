// IndexEntrySorter: batches radix-sorted on an eight-byte head past their common prefix, runs
// written as (u16 length, u8 flag, bytes) records, and a merge of the runs, through one buffer per
// run, with the last batch in memory.
#include "engine/storage/index_sort.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <queue>
#include <random>

#include "engine/storage/temporary_file.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

constexpr size_t kRecordHeader = 3;
constexpr size_t kWriteBuffer = size_t(1) << 20;
constexpr size_t kMinReadBuffer = size_t(64) << 10;

int compareBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    const size_t n = std::min(a.size(), b.size());
    if (n > 0)
        if (const int c = std::memcmp(a.data(), b.data(), n)) return c;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

constexpr size_t kSmallBucket = 48;

// Sorts records in place on their heads' bytes from `byte` (7 = the most significant) down, one
// byte per level (American flag sort); small buckets and records whose heads are equal go to
// `less`, which compares whole entries.
template <typename Record, typename Less>
void radixSort(Record* begin, Record* end, int byte, const Less& less) {
    const size_t n = size_t(end - begin);
    if (n < kSmallBucket || byte < 0) {
        std::sort(begin, end, less);
        return;
    }
    const int shift = 8 * byte;
    auto digit = [shift](const Record& r) { return size_t(r.head >> shift) & 0xFF; };
    std::array<size_t, 256> count{};
    for (Record* r = begin; r != end; ++r) ++count[digit(*r)];
    if (count[digit(*begin)] == n) {  // every head has this byte
        radixSort(begin, end, byte - 1, less);
        return;
    }
    std::array<size_t, 256> start{}, next{};
    for (size_t d = 1; d < 256; ++d) start[d] = start[d - 1] + count[d - 1];
    next = start;
    for (size_t d = 0; d < 256; ++d) {
        const size_t bucketEnd = start[d] + count[d];
        while (next[d] < bucketEnd) {
            Record moving = begin[next[d]];
            for (size_t home = digit(moving); home != d; home = digit(moving))
                std::swap(moving, begin[next[home]++]);
            begin[next[d]++] = moving;
        }
    }
    for (size_t d = 0; d < 256; ++d)
        if (count[d] > 1) radixSort(begin + start[d], begin + start[d] + count[d], byte - 1, less);
}

}  // namespace

// Reads one run back in order, a buffer at a time.
class IndexEntrySorter::RunReader {
  public:
    RunReader(VfsFile& file, Run run, size_t bufferSize)
        : file_(file), at_(run.begin), end_(run.end) {
        buffer_.resize(bufferSize);
    }

    // Moves to the next record; false at the run's end.
    bool next() {
        pos_ += current_;
        current_ = 0;
        if (!ensure(kRecordHeader)) return false;
        const size_t length = size_t(buffer_[pos_]) | (size_t(buffer_[pos_ + 1]) << 8);
        if (!ensure(kRecordHeader + length))
            throw EngineError(3040, "a sort run in the temporary file is cut short");
        entry_ = std::span(buffer_.data() + pos_ + kRecordHeader, length);
        flag_ = buffer_[pos_ + 2] != 0;
        current_ = kRecordHeader + length;
        return true;
    }
    std::span<const uint8_t> entry() const { return entry_; }
    bool flag() const { return flag_; }

  private:
    // At least n bytes buffered from pos_ on, reading more when needed; false when the run ends
    // first.
    bool ensure(size_t n) {
        if (filled_ - pos_ >= n) return true;
        std::memmove(buffer_.data(), buffer_.data() + pos_, filled_ - pos_);
        filled_ -= pos_;
        pos_ = 0;
        while (filled_ < n && at_ < end_) {
            const size_t want = size_t(std::min<uint64_t>(buffer_.size() - filled_, end_ - at_));
            const size_t got = file_.read(at_, buffer_.data() + filled_, want);
            if (got == 0) throw EngineError(3040, "the temporary sort file ends before its runs");
            filled_ += got;
            at_ += got;
        }
        return filled_ >= n;
    }

    VfsFile& file_;
    uint64_t at_, end_;
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0, filled_ = 0, current_ = 0;
    std::span<const uint8_t> entry_;
    bool flag_ = false;
};

IndexEntrySorter::IndexEntrySorter(size_t memoryBudget)
    : budget_(std::max<size_t>(memoryBudget, 4096)) {}

IndexEntrySorter::~IndexEntrySorter() = default;

void IndexEntrySorter::add(std::span<const uint8_t> entry, bool flag) {
    if (entry.size() > 0xFFFF)
        throw EngineError(err::InvalidArgument, "an index entry is too long to sort");
    if (arena_.size() + entry.size() + (records_.size() + 1) * sizeof(Record) > budget_ &&
        !records_.empty())
        writeRun();
    if (records_.capacity() == 0) {  // room for a batch at once, so that growing never doubles it
        records_.reserve(budget_ / 3 / sizeof(Record));
        arena_.reserve(budget_ - records_.capacity() * sizeof(Record));
    }
    records_.push_back({0, uint32_t(arena_.size()), uint16_t(entry.size()), flag});
    arena_.insert(arena_.end(), entry.begin(), entry.end());
    sorted_ = false;
    ++count_;
}

void IndexEntrySorter::sortBatch() {
    if (sorted_ || records_.empty()) return;
    auto bytesOf = [&](const Record& r) {
        return std::span<const uint8_t>(arena_.data() + r.at, r.length);
    };
    // A batch that came in order (rows copied in the index's key order) needs no sort.
    const auto outOfOrder = std::adjacent_find(
        records_.begin(), records_.end(),
        [&](const Record& a, const Record& b) { return compareBytes(bytesOf(a), bytesOf(b)) > 0; });
    if (outOfOrder == records_.end()) {
        sorted_ = true;
        return;
    }
    // Keys of one index often share a long start: the heads are taken after the common prefix.
    const auto first = bytesOf(records_.front());
    size_t common = first.size();
    for (const Record& r : records_) {
        const auto other = bytesOf(r);
        const size_t limit = std::min(common, other.size());
        common = sharedPrefixLength(first.data(), other.data(), limit);
    }
    for (Record& r : records_) {
        uint64_t head = 0;
        if (common + 8 <= r.length) {
            std::memcpy(&head, arena_.data() + r.at + common, 8);
            head = __builtin_bswap64(head);
        } else {
            for (size_t k = 0; k < 8; ++k) {
                const size_t i = common + k;
                head = (head << 8) | (i < r.length ? arena_[r.at + i] : 0);
            }
        }
        r.head = head;
    }
    const auto less = [&](const Record& a, const Record& b) {
        if (a.head != b.head) return a.head < b.head;
        return compareBytes(bytesOf(a).subspan(std::min<size_t>(common, a.length)),
                            bytesOf(b).subspan(std::min<size_t>(common, b.length))) < 0;
    };
    radixSort(records_.data(), records_.data() + records_.size(), 7, less);
    sorted_ = true;
}

std::unique_ptr<VfsFile> openTemporaryFile() {
    Vfs& vfs = posixVfs();
    std::random_device device;
    const std::string folder = temporaryFolder();
    for (int attempt = 0;; ++attempt) {
        const std::string path =
            folder + "/tabrook-sort-" + std::to_string(device()) + std::to_string(device());
        std::unique_ptr<VfsFile> file;
        try {
            file = vfs.open(path, OpenMode::CreateNew);
        } catch (const EngineError& e) {
            if (e.number != 3204 || attempt == 9) throw;
            continue;
        }
        vfs.remove(path);  // the open file lives on; nothing stays in the folder
        return file;
    }
}

VfsFile& IndexEntrySorter::file() {
    if (!file_) file_ = openTemporaryFile();
    return *file_;
}

void IndexEntrySorter::writeRun() {
    sortBatch();
    VfsFile& out = file();
    const uint64_t begin = fileEnd_;
    std::vector<uint8_t> buffer;
    buffer.reserve(kWriteBuffer);
    auto flush = [&] {
        out.write(fileEnd_, buffer.data(), buffer.size());
        fileEnd_ += buffer.size();
        buffer.clear();
    };
    for (const Record& r : records_) {
        if (buffer.size() + kRecordHeader + r.length > kWriteBuffer) flush();
        buffer.push_back(uint8_t(r.length));
        buffer.push_back(uint8_t(r.length >> 8));
        buffer.push_back(r.flag ? 1 : 0);
        buffer.insert(buffer.end(), arena_.begin() + r.at, arena_.begin() + r.at + r.length);
    }
    if (!buffer.empty()) flush();
    runs_.push_back({begin, fileEnd_});
    records_.clear();
    arena_.clear();
    sorted_ = false;
}

void IndexEntrySorter::forEach(const std::function<void(std::span<const uint8_t>, bool)>& visit) {
    if (runs_.empty()) {
        sortBatch();
        for (const Record& r : records_)
            visit(std::span<const uint8_t>(arena_.data() + r.at, r.length), r.flag);
        return;
    }
    // The last batch stays in memory as one more source of the merge; the readers share what
    // memory it leaves.
    sortBatch();
    const size_t held = arena_.size() + records_.size() * sizeof(Record);
    const size_t bufferSize =
        std::max(kMinReadBuffer, (budget_ > held ? budget_ - held : 0) / runs_.size());
    std::vector<std::unique_ptr<RunReader>> readers;
    for (const Run& run : runs_)
        readers.push_back(std::make_unique<RunReader>(*file_, run, bufferSize));
    const size_t batch = readers.size();  // the source number of the in-memory batch
    size_t batchAt = 0;
    auto entryOf = [&](size_t source) {
        if (source != batch) return readers[source]->entry();
        const Record& r = records_[batchAt];
        return std::span<const uint8_t>(arena_.data() + r.at, r.length);
    };
    auto later = [&](size_t a, size_t b) { return compareBytes(entryOf(a), entryOf(b)) > 0; };
    std::priority_queue<size_t, std::vector<size_t>, decltype(later)> heap(later);
    for (size_t i = 0; i < readers.size(); ++i)
        if (readers[i]->next()) heap.push(i);
    if (!records_.empty()) heap.push(batch);
    while (!heap.empty()) {
        const size_t i = heap.top();
        heap.pop();
        if (i == batch) {
            visit(entryOf(batch), records_[batchAt].flag);
            if (++batchAt < records_.size()) heap.push(batch);
            continue;
        }
        visit(readers[i]->entry(), readers[i]->flag());
        if (readers[i]->next()) heap.push(i);
    }
}

}  // namespace tabrook

// SpillingSorter: runs in temporary files (openTemporaryStream, removed when closed), each row
// written as its row id, the length of its bytes and the bytes (spilled_row_codec).
#include "engine/sql/spill_sort.h"

#include <algorithm>
#include <queue>

#include "engine/sql/held_bytes.h"
#include "engine/sql/spilled_row_codec.h"
#include "engine/storage/temporary_file.h"
#include "engine/value/engine_error.h"

namespace tabrook::sql {
namespace {

constexpr int kTempFileFailed = 3183;  // the engine's "not enough space on temporary disk"

[[noreturn]] void tempFileFailed() {
    throw EngineError(kTempFileFailed,
                      "cannot write the temporary file of a sort: the disk may be full");
}

// A zero length skips the call, so a buffer with no bytes never hands its pointer to the C
// library.
void put(std::FILE* f, const void* data, size_t n) {
    if (n && std::fwrite(data, 1, n, f) != n) tempFileFailed();
}

// A short read, end of file included, throws, so callers never go on with a half-filled value.
void get(std::FILE* f, void* data, size_t n) {
    if (n && std::fread(data, 1, n, f) != n) tempFileFailed();
}

template <typename T>
void putPod(std::FILE* f, const T& v) {
    put(f, &v, sizeof v);
}

template <typename T>
T getPod(std::FILE* f) {
    T v;
    get(f, &v, sizeof v);
    return v;
}

// The measure held against the memory budget. add and cutBuffer must both use it, or
// bufferedBytes_ drifts from what the buffer holds.
size_t bytesOf(const Row& row) {
    return rowBytes(row) + sizeof(RowId);
}

}  // namespace

SpillingSorter::SpillingSorter(Less less, size_t memoryBytes)
    : less_(std::move(less)), memoryBytes_(memoryBytes) {}

// The row is taken in before the limits are checked, so the buffer can pass the budget by one row.
// The cut comes before the spill because it may free enough bytes to make a run unnecessary.
void SpillingSorter::add(Row row, RowId id) {
    bufferedBytes_ += bytesOf(row);
    buffer_.emplace_back(std::move(row), id);
    if (buffer_.size() >= cutAt_) cutBuffer();
    if (bufferedBytes_ > memoryBytes_) spill();
}

// The floor of 1024 extra rows keeps a small n from sorting again and again: n = 10 cuts first at
// 1034 rows, n = 5000 at 10000.
void SpillingSorter::keepFirst(size_t n) {
    keep_ = n;
    cutAt_ = std::max(2 * n, n + 1024);
}

// A row after the n-th of the buffer and not tied with it is after the n-th of every row added,
// now or later: it can never be among the first n and their ties.
void SpillingSorter::cutBuffer() {
    sortBuffer();
    size_t end = std::min(keep_, buffer_.size());
    // Ties with the n-th row stay: with keep_ 3 and sorted keys 1, 2, 5, 5, 7, end moves from 3 to
    // 4 and only 7 goes. The test for end > 0 protects keep_ - 1 when nothing is to be kept.
    if (end > 0 && less_)
        while (end < buffer_.size() && !less_(buffer_[keep_ - 1].first, buffer_[end].first)) ++end;
    buffer_.erase(buffer_.begin() + end, buffer_.end());
    bufferedBytes_ = 0;
    for (const auto& entry : buffer_) bufferedBytes_ += bytesOf(entry.first);
    // Counted from the rows left, not from keep_, since ties can leave far more than n. If 3000
    // rows remain, the next cut waits for 6000 instead of coming with the next row.
    cutAt_ = std::max(2 * buffer_.size(), buffer_.size() + 1024);
}

void SpillingSorter::sortBuffer() {
    // Without less_ the buffer is already in its final order, that of arrival.
    if (!less_ || sortByPrefix()) return;
    std::stable_sort(buffer_.begin(), buffer_.end(),
                     [&](const auto& a, const auto& b) { return less_(a.first, b.first); });
}

// The rows' prefixes and positions sorted together, stable, then the rows moved into that order.
bool SpillingSorter::sortByPrefix() {
    if (!prefix_ || buffer_.size() < 2) return false;
    struct Keyed {
        uint64_t high, low;
        uint32_t at;
        bool exact;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(buffer_.size());
    for (size_t i = 0; i < buffer_.size(); ++i) {
        const auto prefix = prefix_(buffer_[i].first);
        // No row has been moved yet, so sortBuffer can still sort the untouched buffer by less_
        // alone.
        if (!prefix) return false;
        keyed.push_back({prefix->high, prefix->low, uint32_t(i), prefix->exact});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        // Neither comes first, and the stable sort then keeps their order of arrival.
        if (a.exact && b.exact) return false;
        return less_(buffer_[a.at].first, buffer_[b.at].first);
    });
    std::vector<std::pair<Row, RowId>> sorted;
    sorted.reserve(buffer_.size());
    // Rows move only after the sort is over, because its comparison reads them in buffer_ through
    // their positions.
    for (const Keyed& k : keyed) sorted.push_back(std::move(buffer_[k.at]));
    buffer_.swap(sorted);
    return true;
}

// Writes the buffer as one sorted run, headed by its row count. Runs are appended in the order
// they fill, which drain relies on to settle ties.
void SpillingSorter::spill() {
    sortBuffer();
    File file(openTemporaryStream());
    if (!file) tempFileFailed();
    putPod(file.get(), uint64_t(buffer_.size()));
    std::vector<uint8_t> bytes;
    for (const auto& [row, id] : buffer_) {
        bytes.clear();
        appendRowBytes(row, bytes);
        // drain reads this back as a uint32_t, so the written type must stay four bytes wide.
        putPod(file.get(), id.pointer());
        putPod(file.get(), uint32_t(bytes.size()));
        put(file.get(), bytes.data(), bytes.size());
    }
    // Buffered bytes may reach the disk only here, so a full disk can first show now. The check
    // must precede rewind, which clears the stream's error state.
    if (std::fflush(file.get()) != 0) tempFileFailed();
    std::rewind(file.get());
    runs_.push_back(std::move(file));
    buffer_.clear();
    bufferedBytes_ = 0;
}

// With no runs the sorted buffer is handed out directly. Otherwise the runs and the buffer are
// merged, holding one row of each run in memory at a time.
void SpillingSorter::drain(const std::function<bool(Row&, RowId)>& sink) {
    sortBuffer();
    if (runs_.empty()) {
        for (auto& [row, id] : buffer_)
            if (!sink(row, id)) break;
        buffer_.clear();
        return;
    }
    // Runs in input order, then the buffer: a tie goes to the earlier source.
    struct Head {
        Row row;
        RowId id;
        size_t source;
    };
    std::vector<uint64_t> left;
    // Reading the count also leaves each file at its first row, where read takes over.
    for (const File& f : runs_) left.push_back(getPod<uint64_t>(f.get()));
    size_t bufferAt = 0;
    std::vector<uint8_t> bytes;
    auto read = [&](size_t source, Head& head) -> bool {
        head.source = source;
        // The index one past the last run stands for the rows still in memory.
        if (source == runs_.size()) {
            if (bufferAt == buffer_.size()) return false;
            head.row = std::move(buffer_[bufferAt].first);
            head.id = buffer_[bufferAt++].second;
            return true;
        }
        if (left[source] == 0) return false;
        --left[source];
        std::FILE* f = runs_[source].get();
        head.id = RowId::fromPointer(getPod<uint32_t>(f));
        bytes.resize(getPod<uint32_t>(f));
        get(f, bytes.data(), bytes.size());
        const uint8_t* at = bytes.data();
        head.row = readRowBytes(at, at + bytes.size());
        return true;
    };
    // Without less_ only the source number decides, so run 0 comes out whole, then run 1, and the
    // buffer last: the order of arrival.
    auto after = [&](const Head& a, const Head& b) {  // the heap's "less": a comes out after b
        if (less_ && less_(b.row, a.row)) return true;
        if (less_ && less_(a.row, b.row)) return false;
        return a.source > b.source;
    };
    std::priority_queue<Head, std::vector<Head>, decltype(after)> heap(after);
    for (size_t source = 0; source <= runs_.size(); ++source) {
        Head h;
        if (read(source, h)) heap.push(std::move(h));
    }
    while (!heap.empty()) {
        // top() gives a const reference; the cast lets the row be moved out instead of copied, and
        // the emptied head is popped at once.
        Head h = std::move(const_cast<Head&>(heap.top()));
        heap.pop();
        if (!sink(h.row, h.id)) break;
        // Only the source just used is refilled. Its next row cannot sort before the one handed
        // out, so one head per source is enough.
        Head next;
        if (read(h.source, next)) heap.push(std::move(next));
    }
    // Dropping the runs closes their files, also when the sink stopped early.
    runs_.clear();
    buffer_.clear();
}

}  // namespace tabrook::sql

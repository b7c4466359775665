// LeafSpool: images gathered in a buffer of 64 pages, written to the temporary file when it is
// full, and read back through a buffer of the same size.
#include "engine/storage/leaf_spool.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/index_sort.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

// Holds page images in order for one later pass, using the disk only when they outgrow the buffer.
// add fills the buffer and flush appends it to the temporary file, so the file holds the earlier
// images and the buffer the latest. forEach reads the file part first and then the buffer, without
// flushing it.
constexpr size_t kBufferPages = 64;

}  // namespace

LeafSpool::LeafSpool() {
    buffer_.reserve(kBufferPages * kPageSize);
}

LeafSpool::~LeafSpool() = default;

void LeafSpool::add(const PageBytes& image) {
    if (buffer_.size() + kPageSize > kBufferPages * kPageSize) flush();
    buffer_.insert(buffer_.end(), image.begin(), image.end());
    ++count_;
}

void LeafSpool::flush() {
    if (buffer_.empty()) return;
    if (!file_) file_ = openTemporaryFile();
    file_->write(fileEnd_, buffer_.data(), buffer_.size());
    fileEnd_ += buffer_.size();
    buffer_.clear();
}

void LeafSpool::forEach(const std::function<void(size_t, PageBytes&)>& visit) {
    // With 150 images, the 65th and 129th add each flushed 64, so 128 come from the file and
    // positions 128 to 149 from the buffer. Up to 64 images, file_ is never opened or read.
    const uint64_t inFile = fileEnd_ / kPageSize;  // the images before those still buffered
    PageBytes image;
    std::vector<uint8_t> chunk;
    for (uint64_t first = 0; first < inFile; first += kBufferPages) {
        const size_t pages = size_t(std::min<uint64_t>(kBufferPages, inFile - first));
        chunk.resize(pages * kPageSize);
        size_t got = 0;
        // A read may return fewer bytes than asked for, so it is repeated until the chunk is full.
        while (got < chunk.size()) {
            const size_t n =
                file_->read(first * kPageSize + got, chunk.data() + got, chunk.size() - got);
            if (n == 0)
                throw EngineError(3040, "the temporary file of an index build is cut short");
            got += n;
        }
        for (size_t k = 0; k < pages; ++k) {
            std::memcpy(image.data(), chunk.data() + k * kPageSize, kPageSize);
            visit(size_t(first + k), image);
        }
    }
    for (size_t k = 0; k * kPageSize < buffer_.size(); ++k) {
        std::memcpy(image.data(), buffer_.data() + k * kPageSize, kPageSize);
        visit(size_t(inFile + k), image);
    }
}

}  // namespace tabrook

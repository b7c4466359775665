// LeafSpool: the leaf images of an index build, set aside in order while the pages they go to
// are not known yet (those follow from the leaf count), in an unlinked temporary file, and read
// back once in the same order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/storage/pager_types.h"
#include "engine/storage/vfs.h"

namespace tabrook {

class LeafSpool {
  public:
    LeafSpool();
    ~LeafSpool();
    LeafSpool(const LeafSpool&) = delete;
    LeafSpool& operator=(const LeafSpool&) = delete;

    void add(const PageBytes& image);
    size_t size() const { return count_; }
    // Hands every image, in the order added, to `visit` with its position; it may change the
    // image. No more adds after.
    void forEach(const std::function<void(size_t, PageBytes&)>& visit);

  private:
    void flush();

    std::unique_ptr<VfsFile> file_;
    std::vector<uint8_t> buffer_;
    uint64_t fileEnd_ = 0;
    size_t count_ = 0;
};

}  // namespace tabrook

// Pager: the engine's only way to pages of the file. Reads go through a bounded LRU cache of
// 2048-byte pages; a page handed out stays valid while its PageRef lives, even after eviction.
// (Writing, the journal and transactions build on this class.)
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

#include "engine/storage/bytes.h"
#include "engine/storage/damage.h"
#include "engine/storage/vfs.h"

namespace tabrook {

using PageBytes = std::array<uint8_t, kPageSize>;
using PageRef = std::shared_ptr<const PageBytes>;

class Pager {
public:
    static constexpr size_t kDefaultCachePages = 4096;  // 8 MiB

    Pager(std::unique_ptr<VfsFile> file, size_t cachePages = kDefaultCachePages);

    uint32_t pageCount() const { return pageCount_; }
    // The page's bytes; a page past the end of the file is damage, reported against `site`.
    PageRef page(uint32_t number, const DamageSite& site = {});
    VfsFile& file() { return *file_; }

private:
    using Lru = std::list<std::pair<uint32_t, PageRef>>;

    std::unique_ptr<VfsFile> file_;
    size_t capacity_;
    uint32_t pageCount_ = 0;
    Lru lru_;  // most recently used first
    std::unordered_map<uint32_t, Lru::iterator> index_;
};

}  // namespace tabrook

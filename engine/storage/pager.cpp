// Pager: page cache over the Vfs file.
#include "engine/storage/pager.h"

namespace tabrook {

Pager::Pager(std::unique_ptr<VfsFile> file, size_t cachePages)
    : file_(std::move(file)), capacity_(cachePages < 8 ? 8 : cachePages) {
    pageCount_ = static_cast<uint32_t>(file_->size() / kPageSize);
}

PageRef Pager::page(uint32_t number, const DamageSite& site) {
    if (!lru_.empty() && lru_.front().first == number) return lru_.front().second;
    if (auto found = index_.find(number); found != index_.end()) {
        lru_.splice(lru_.begin(), lru_, found->second);
        return lru_.front().second;
    }
    if (number >= pageCount_) {
        DamageSite where = site;
        where.page = number;
        raiseDamage(where, "the page lies past the end of the file (" + std::to_string(pageCount_) +
                               " pages)");
    }
    auto bytes = std::make_shared<PageBytes>();
    size_t got = file_->read(uint64_t(number) * kPageSize, bytes->data(), kPageSize);
    if (got != kPageSize) {
        DamageSite where = site;
        where.page = number;
        raiseDamage(where, "the page could not be read in full");
    }
    lru_.emplace_front(number, std::move(bytes));
    index_[number] = lru_.begin();
    if (lru_.size() > capacity_) {
        index_.erase(lru_.back().first);
        lru_.pop_back();
    }
    return lru_.front().second;
}

}  // namespace tabrook

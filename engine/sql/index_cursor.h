// IndexCursor: a position in a real index's leaf level, read where the pages lie: seek to the
// first entry at or after a key, then step along the leaf chain. Pages stay parsed for later
// seeks (the first few hundred, then those of the last descent), so a cursor lives no longer than
// one run of a query (nothing writes meanwhile); only the current entry's bytes are copied.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/storage/bytes.h"
#include "engine/storage/index_page_view.h"
#include "engine/storage/pager.h"

namespace tabrook::sql {

class IndexCursor {
  public:
    IndexCursor(Pager& pager, uint32_t rootPage, std::string table);

    // Positions at the first entry whose bytes are >= target (empty target: the first entry).
    void seek(std::span<const uint8_t> target);
    bool valid() const { return view_ && at_ < view_->count(); }
    std::span<const uint8_t> key() const {
        return std::span(entry_).first(entry_.size() - kRowPointerSize);
    }
    RowId row() const;
    void next();

  private:
    static constexpr int kMaxDepth = 32;
    static constexpr size_t kCachedPages = 512;
    struct Level {
        uint32_t number = 0;
        PageRef bytes;
        std::optional<IndexPageView> view;
    };

    const IndexPageView& load(Level& level, uint32_t number);
    void settle();  // past the end of a leaf: on to the next leaf holding an entry
    void readEntry();

    Pager& pager_;
    uint32_t root_;
    std::string table_;
    std::unordered_map<uint32_t, std::unique_ptr<Level>> cached_;
    std::vector<Level> path_;              // the last descent, once the cache is full
    Level chain_;                          // a leaf reached along the leaf chain
    const IndexPageView* view_ = nullptr;  // the current leaf
    uint32_t number_ = 0;
    size_t at_ = 0;
    uint32_t hops_ = 0;  // leaves followed since the seek, bounded by the file's pages
    std::vector<uint8_t> entry_;
};

}  // namespace tabrook::sql

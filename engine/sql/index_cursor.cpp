// Index cursor: descends through the intermediate pages by lower bound, then follows the leaf
// chain, with the damage checks of the page view and a bound on the chain's length.
#include "engine/sql/index_cursor.h"

#include "engine/storage/damage.h"

namespace tabrook::sql {
// Finds the first index entry at or after a key and steps forward from there along the linked
// leaves. seek descends from the root through load, settle skips leaves that are used up, and
// readEntry copies the entry that key and row then read, so both need a valid position. path_ gets
// its full size here because view_ may point into its elements.
IndexCursor::IndexCursor(Pager& pager, uint32_t rootPage, std::string table)
    : pager_(pager), root_(rootPage), table_(std::move(table)), path_(kMaxDepth) {}

// Uses the page's cached level, or a new one while the cache has room; otherwise the caller's
// scratch level, whose previous page is replaced.
const IndexPageView& IndexCursor::load(Level& scratch, uint32_t number) {
    Level* chosen = &scratch;
    if (auto it = cached_.find(number); it != cached_.end())
        chosen = it->second.get();
    else if (cached_.size() < kCachedPages)
        chosen = cached_.emplace(number, std::make_unique<Level>()).first->second.get();
    Level& level = *chosen;
    if (!level.view || level.number != number) {
        // The view reads the page's bytes, so it goes before they are replaced.
        level.view.reset();
        level.bytes = pager_.page(number, {table_, number});
        level.number = number;
        level.view.emplace(*level.bytes, number, DamageSite{table_, number});
    }
    number_ = number;
    return *level.view;
}

void IndexCursor::seek(std::span<const uint8_t> target) {
    uint32_t number = root_;
    for (int depth = 0;; ++depth) {
        // This bound also ends a descent whose child pointers form a circle.
        if (depth == kMaxDepth)
            raiseDamage({table_, int64_t(root_)},
                        "an index tree is deeper than any this engine writes");
        const IndexPageView& page = load(path_[depth], number);
        view_ = &page;
        if (page.leaf()) break;
        const size_t i = target.empty() ? 0 : page.lowerBound(target);
        // A target beyond every entry of the page leads to the tail child.
        number = i == page.count() ? page.tail() : page.child(i);
        if (number == 0)
            raiseDamage({table_, number_}, "an intermediate index page has no child to follow");
    }
    hops_ = 0;
    at_ = target.empty() ? 0 : view_->lowerBound(target);
    settle();
}

void IndexCursor::next() {
    if (!valid()) return;
    ++at_;
    settle();
}

void IndexCursor::settle() {
    // Loops because leaves can be empty. At the end of the chain at_ stays equal to the count,
    // which makes valid() false.
    while (at_ == view_->count()) {
        const uint32_t following = view_->next();
        if (following == 0) return;
        // More hops than the file has pages means some leaf came up twice.
        if (++hops_ > pager_.pageCount())
            raiseDamage({table_, following}, "an index's leaf chain loops");
        view_ = &load(chain_, following);
        if (!view_->leaf())
            raiseDamage({table_, following}, "an index's leaf chain leads to an intermediate page");
        at_ = 0;
    }
    readEntry();
}

void IndexCursor::readEntry() {
    const auto head = view_->head(at_), rest = view_->rest(at_);
    entry_.assign(head.begin(), head.end());
    entry_.insert(entry_.end(), rest.begin(), rest.end());
    if (entry_.size() < kRowPointerSize)
        raiseDamage({table_, number_}, "an index entry is shorter than its row pointer");
}

RowId IndexCursor::row() const {
    // The entry ends with a big-endian three-byte page number and a one-byte row: 00 01 02 05
    // gives page 258, row 5.
    const uint8_t* p = entry_.data() + entry_.size() - kRowPointerSize;
    return {(uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2], p[3]};
}

}  // namespace tabrook::sql

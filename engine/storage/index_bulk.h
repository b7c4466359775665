// Bulk build of an index tree from its sorted entries, as the engine lays out a new index:
// leaves filled left to right (full leaves prefix-compressed), one intermediate level above them
// holding every leaf's last entry but the last leaf's, more levels when that does not fit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/storage/index_page.h"
#include "engine/storage/leaf_spool.h"

namespace tabrook {

struct BulkPage {
    IndexPage page;  // on intermediate levels each entry's child is a position in the level below
    size_t prefix = 0;
};

// levels[0] holds the leaves, levels.back() the root alone. An empty index is one empty leaf.
using BulkTree = std::vector<std::vector<BulkPage>>;

// The rule that cuts sorted entries into leaves: an entry joins the leaf while the leaf's size
// with the common prefix of its entries (at most 255 bytes) stays within the entry space; a full
// leaf keeps that prefix, the last one is stored uncompressed when it fits that way.
class LeafCut {
  public:
    // Whether `entry` joins the current leaf (it is counted); false when that leaf must close
    // first (then start() it on the next).
    bool joins(std::span<const uint8_t> entry);
    void start(std::span<const uint8_t> entry);
    size_t count() const { return count_; }
    size_t closedPrefix() const { return count_ > 1 ? prefix_ : 0; }  // of a full leaf
    size_t lastPrefix() const;                                        // of the last leaf

  private:
    std::vector<uint8_t> front_;  // the leaf's first entry
    size_t count_ = 0;
    size_t prefix_ = 0;  // common prefix so far
    size_t others_ = 0;  // summed lengths of all entries but the first
};

// Fills leaves from entries given one at a time, in order, handing each page on when it is closed.
class BulkLeafFiller {
  public:
    BulkLeafFiller(uint32_t owner, std::function<void(BulkPage&&)> closed);
    void add(std::span<const uint8_t> entry);
    void finish();  // closes the last page (an empty leaf when no entry came)

  private:
    uint32_t owner_;
    std::function<void(BulkPage&&)> closed_;
    BulkPage current_;
    LeafCut cut_;
};

BulkTree planBulkTree(const std::vector<IndexEntry>& sorted, uint32_t owner);
size_t bulkPageCount(const BulkTree& tree);

// The page images of `tree` with the page numbers `numbers` (bulkPageCount of them): the root
// first, then the levels below it from the top down, each from left to right. Fills in the
// neighbour links, the tails (the last page of the level below) and the children.
std::vector<std::pair<uint32_t, PageBytes>> renderBulkTree(const BulkTree& tree,
                                                           const std::vector<uint32_t>& numbers);

// Sorted entries that can be replayed: each call hands every entry, in order, to its argument.
using SortedEntries = std::function<void(const std::function<void(std::span<const uint8_t>)>&)>;

// The plan of a bulk build, fed the sorted entries once: it keeps each leaf's last entry and plans
// the levels above from them. write() then gives the same tree as planBulkTree and renderBulkTree:
// pages after `root` come from `allocate`, in the same order, each image goes to `write`, and the
// leaves are written as they fill from a second reading of the same entries.
class BulkTreePlanner {
  public:
    explicit BulkTreePlanner(uint32_t owner);
    ~BulkTreePlanner();
    BulkTreePlanner(BulkTreePlanner&&) noexcept;
    BulkTreePlanner& operator=(BulkTreePlanner&&) noexcept;

    // Before the first add: each leaf is rendered as it fills and set aside in a temporary file,
    // so that write() reads `entries` no more (for entries that are dear to read twice, such as
    // a merge of spilled runs). The pages written are the same.
    void setAsideLeaves();
    void add(std::span<const uint8_t> entry);
    void write(const SortedEntries& entries, uint32_t root,
               const std::function<uint32_t()>& allocate,
               const std::function<void(uint32_t, const PageBytes&)>& write);

  private:
    void closeLeaf(size_t prefix);
    std::span<const uint8_t> lastEntry() const;

    uint32_t owner_;
    LeafCut cut_;
    std::vector<uint8_t> last_;  // the entry added last, when leaves are not set aside
    BulkTree tree_{1};           // leaves hold only their last entry
    // With leaves set aside: the current leaf's entries one after the other, where each ends.
    std::unique_ptr<LeafSpool> spool_;
    std::vector<uint8_t> leafBytes_;
    std::vector<uint32_t> leafEnds_;
};

// Plans and writes in two passes over `entries`, with only the leaves' last entries and the levels
// above held in memory.
void writeBulkTree(const SortedEntries& entries, uint32_t owner, uint32_t root,
                   const std::function<uint32_t()>& allocate,
                   const std::function<void(uint32_t, const PageBytes&)>& write);

}  // namespace tabrook

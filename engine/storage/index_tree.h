// Index trees: walking a real index's B-tree in key order, seeking, and changing it: inserting
// an entry (splitting pages), removing one (merging emptied pages away), rebuilding it in bulk.
//
// Shape kept on every change (the fixtures show one and two levels; deeper trees follow the same
// rules): leaves and the pages of every intermediate level are chained previous/next; an
// intermediate entry is a copy of its child's last entry followed by the child's page number;
// every page of a level but the last has an entry in the level above; the last is reached through
// the tail field, which on every intermediate page names the last page of the level below. The
// root keeps its page number. Leaves are rewritten with prefix 0 when their entries fit that way,
// else with their common prefix; intermediate pages are never compressed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/storage/index_bulk.h"
#include "engine/storage/index_page.h"
#include "engine/storage/page_space.h"

namespace tabrook {

// Every leaf entry, in order.
std::vector<IndexEntry> walkIndex(Pager& pager, uint32_t rootPage, const DamageSite& site);
// The same, handed to `each` (which may take it over) one leaf at a time instead of held.
void forEachIndexEntry(Pager& pager, uint32_t rootPage, const DamageSite& site,
                       const std::function<void(IndexEntry&)>& each);
// The first leaf entry whose bytes are >= `target` (a key alone, or key ‖ row pointer).
std::optional<IndexEntry> seekIndex(Pager& pager, uint32_t rootPage,
                                    std::span<const uint8_t> target, const DamageSite& site);
// Whether some leaf entry holds exactly `key` (before its row pointer); `leaf`, when given,
// receives the leaf where the search ended.
bool indexHasKey(Pager& pager, uint32_t rootPage, std::span<const uint8_t> key,
                 const DamageSite& site, uint32_t* leaf = nullptr);
// Every page of the tree, root first.
std::vector<uint32_t> indexTreePages(Pager& pager, uint32_t rootPage, const DamageSite& site);

// Changes to one real index's tree inside a pager transaction. Pages come from the global map
// and are marked in the index's usage map; freed pages leave both.
class IndexTree {
  public:
    IndexTree(PageSpace& space, uint32_t owner, uint32_t rootPage, uint32_t mapPointer,
              std::string table);

    std::vector<IndexEntry> entries() { return walkIndex(space_.pager(), root_, site()); }
    // `leaf`, when given, receives the leaf where the search ended (a hint for insert).
    bool containsKey(std::span<const uint8_t> key, uint32_t* leaf = nullptr);
    // Adds `entry`; an entry with the same bytes already there is damage. Returns whether the
    // index held the same key (for another row) before. `leafHint`, when not 0, is a leaf tried
    // first: used only when its entries show it is the leaf a descent would reach.
    bool insert(const IndexEntry& entry, uint32_t leafHint = 0);
    // Removes the entry with these bytes; its absence is damage.
    void remove(const IndexEntry& entry);
    // Replaces the whole tree by a bulk build of `sorted` (ascending, no two equal).
    void rebuild(const std::vector<IndexEntry>& sorted);
    // The same from entries replayed in order (two passes), holding only the upper levels in
    // memory.
    void rebuildFrom(const SortedEntries& sorted);

  private:
    struct Node {
        uint32_t number = 0;
        IndexPage page;
        size_t child = 0;       // intermediate: the entry descended through; entries.size() = tail
        bool appended = false;  // the last change added an entry at the page's end
    };
    using Path = std::vector<Node>;

    std::optional<bool> insertInPlace(const IndexEntry& entry);
    std::optional<bool> insertInHintedLeaf(const IndexEntry& entry, uint32_t number);
    bool insertDecoded(const IndexEntry& entry);
    Path descend(std::span<const uint8_t> target);
    void settle(Path& path, size_t level);
    void splitRoot(Node& root);
    void splitBefore(Path& path, size_t level);
    void removeEmpty(Path& path, size_t level);
    void removeLast(Path& path, size_t level);
    void collapseRoot();

    IndexPage load(uint32_t number);
    void write(uint32_t number, const IndexPage& page);
    void patchU32(uint32_t number, size_t offset, uint32_t value);
    uint32_t allocate();
    void release(uint32_t number);
    DamageSite site() const { return {table_, int64_t(root_)}; }

    PageSpace& space_;
    uint32_t owner_;
    uint32_t root_;
    uint32_t map_;
    std::string table_;
};

}  // namespace tabrook

// Bulk build of an index tree from its sorted entries, as the engine lays out a new index:
// leaves filled left to right (full leaves prefix-compressed), one intermediate level above them
// holding every leaf's last entry but the last leaf's, more levels when that does not fit.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/storage/index_page.h"

namespace tabrook {

struct BulkPage {
    IndexPage page;  // on intermediate levels each entry's child is a position in the level below
    size_t prefix = 0;
};

// levels[0] holds the leaves, levels.back() the root alone. An empty index is one empty leaf.
using BulkTree = std::vector<std::vector<BulkPage>>;

BulkTree planBulkTree(const std::vector<IndexEntry>& sorted, uint32_t owner);
size_t bulkPageCount(const BulkTree& tree);

// The page images of `tree` with the page numbers `numbers` (bulkPageCount of them): the root
// first, then the levels below it from the top down, each from left to right. Fills in the
// neighbour links, the tails (the last page of the level below) and the children.
std::vector<std::pair<uint32_t, PageBytes>> renderBulkTree(const BulkTree& tree,
                                                           const std::vector<uint32_t>& numbers);

}  // namespace tabrook

// Bulk build: greedy page filling and the levels above the leaves.
#include "engine/storage/index_bulk.h"

#include <algorithm>

namespace tabrook {
namespace {

constexpr size_t kChildSize = 4;
constexpr size_t kMaxPrefix = 0xFF;

size_t sharedPrefix(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const size_t limit = std::min(a.size(), b.size());
    size_t k = 0;
    while (k < limit && a[k] == b[k]) ++k;
    return k;
}

// Leaves: add entries while the page's size with the common prefix of its entries stays within
// the entry space; a closed page keeps that prefix. The last page is written uncompressed when it
// fits that way.
std::vector<BulkPage> fillLeaves(const std::vector<IndexEntry>& sorted, uint32_t owner) {
    std::vector<BulkPage> pages;
    BulkPage current;
    current.page.owner = owner;
    size_t prefix = 0, others = 0;  // common prefix so far; summed lengths of all but the first
    for (const IndexEntry& entry : sorted) {
        auto& entries = current.page.entries;
        if (!entries.empty()) {
            const size_t shared = std::min(kMaxPrefix, sharedPrefix(entries.front().bytes, entry.bytes));
            const size_t p = entries.size() == 1 ? shared : std::min(prefix, shared);
            const size_t n = entries.size();  // entries after the first once this one is added
            if (entries.front().bytes.size() + others + entry.bytes.size() - n * p <= kIndexEntrySpace) {
                prefix = p;
                others += entry.bytes.size();
                entries.push_back(entry);
                continue;
            }
            current.prefix = entries.size() == 1 ? 0 : prefix;
            pages.push_back(std::move(current));
            current = BulkPage{};
            current.page.owner = owner;
        }
        current.page.entries.push_back(entry);
        prefix = 0;
        others = 0;
    }
    current.prefix = size_t(std::max(0, rewritePrefix(current.page)));
    pages.push_back(std::move(current));
    return pages;
}

// An intermediate level over `below`: every page's last entry but the last page's, with the
// position of its page as child; pages uncompressed.
std::vector<BulkPage> fillIntermediate(const std::vector<BulkPage>& below, uint32_t owner) {
    std::vector<BulkPage> pages;
    BulkPage current;
    current.page.leaf = false;
    current.page.owner = owner;
    size_t used = 0;
    for (size_t i = 0; i + 1 < below.size(); ++i) {
        IndexEntry entry{below[i].page.entries.back().bytes, uint32_t(i)};
        const size_t length = entry.bytes.size() + kChildSize;
        if (!current.page.entries.empty() && used + length > kIndexEntrySpace) {
            pages.push_back(std::move(current));
            current = BulkPage{};
            current.page.leaf = false;
            current.page.owner = owner;
            used = 0;
        }
        current.page.entries.push_back(std::move(entry));
        used += length;
    }
    pages.push_back(std::move(current));
    return pages;
}

}  // namespace

BulkTree planBulkTree(const std::vector<IndexEntry>& sorted, uint32_t owner) {
    BulkTree tree{fillLeaves(sorted, owner)};
    while (tree.back().size() > 1) tree.push_back(fillIntermediate(tree.back(), owner));
    return tree;
}

size_t bulkPageCount(const BulkTree& tree) {
    size_t count = 0;
    for (const auto& level : tree) count += level.size();
    return count;
}

std::vector<std::pair<uint32_t, PageBytes>> renderBulkTree(const BulkTree& tree,
                                                           const std::vector<uint32_t>& numbers) {
    // Page numbers per level, handed out from the top level down.
    std::vector<std::vector<uint32_t>> numberOf(tree.size());
    size_t next = 0;
    for (size_t level = tree.size(); level-- > 0;)
        for (size_t i = 0; i < tree[level].size(); ++i) numberOf[level].push_back(numbers.at(next++));

    std::vector<std::pair<uint32_t, PageBytes>> images;
    for (size_t level = tree.size(); level-- > 0;) {
        const auto& pages = tree[level];
        for (size_t i = 0; i < pages.size(); ++i) {
            IndexPage page = pages[i].page;
            page.previous = i > 0 ? numberOf[level][i - 1] : 0;
            page.next = i + 1 < pages.size() ? numberOf[level][i + 1] : 0;
            if (level > 0) {
                page.tail = numberOf[level - 1].back();
                for (IndexEntry& entry : page.entries) entry.child = numberOf[level - 1][entry.child];
            }
            images.emplace_back(numberOf[level][i], encodeIndexPage(page, pages[i].prefix));
        }
    }
    return images;
}

}  // namespace tabrook

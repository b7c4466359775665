// Bulk build: greedy page filling and the levels above the leaves.
#include "engine/storage/index_bulk.h"

#include <algorithm>

#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

constexpr size_t kChildSize = 4;
constexpr size_t kMaxPrefix = 0xFF;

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

BulkLeafFiller::BulkLeafFiller(uint32_t owner, std::function<void(BulkPage&&)> closed)
    : owner_(owner), closed_(std::move(closed)) {
    current_.page.owner = owner_;
}

// Entries join the page while its size with the common prefix of its entries stays within the
// entry space; a closed page keeps that prefix.
void BulkLeafFiller::add(std::span<const uint8_t> bytes) {
    auto& entries = current_.page.entries;
    if (!entries.empty()) {
        const auto& front = entries.front().bytes;
        const size_t limit = std::min(front.size(), bytes.size());
        size_t shared = 0;
        while (shared < limit && front[shared] == bytes[shared]) ++shared;
        shared = std::min(kMaxPrefix, shared);
        const size_t p = entries.size() == 1 ? shared : std::min(prefix_, shared);
        const size_t n = entries.size();  // entries after the first once this one is added
        if (front.size() + others_ + bytes.size() - n * p <= kIndexEntrySpace) {
            prefix_ = p;
            others_ += bytes.size();
            entries.push_back(IndexEntry{std::vector<uint8_t>(bytes.begin(), bytes.end()), 0});
            return;
        }
        current_.prefix = entries.size() == 1 ? 0 : prefix_;
        closed_(std::move(current_));
        current_ = BulkPage{};
        current_.page.owner = owner_;
    }
    current_.page.entries.push_back(
        IndexEntry{std::vector<uint8_t>(bytes.begin(), bytes.end()), 0});
    prefix_ = 0;
    others_ = 0;
}

// The last page is written uncompressed when it fits that way.
void BulkLeafFiller::finish() {
    current_.prefix = size_t(std::max(0, rewritePrefix(current_.page)));
    closed_(std::move(current_));
    current_ = BulkPage{};
    current_.page.owner = owner_;
}

BulkTree planBulkTree(const std::vector<IndexEntry>& sorted, uint32_t owner) {
    BulkTree tree(1);
    BulkLeafFiller leaves(owner, [&](BulkPage&& page) { tree[0].push_back(std::move(page)); });
    for (const IndexEntry& entry : sorted) leaves.add(entry.bytes);
    leaves.finish();
    while (tree.back().size() > 1) tree.push_back(fillIntermediate(tree.back(), owner));
    return tree;
}
size_t bulkPageCount(const BulkTree& tree) {
    size_t count = 0;
    for (const auto& level : tree) count += level.size();
    return count;
}

namespace {

// Page numbers per level, handed out from the top level down: the root first.
std::vector<std::vector<uint32_t>> numberLevels(const BulkTree& tree,
                                                const std::vector<uint32_t>& numbers) {
    std::vector<std::vector<uint32_t>> numberOf(tree.size());
    size_t next = 0;
    for (size_t level = tree.size(); level-- > 0;)
        for (size_t i = 0; i < tree[level].size(); ++i)
            numberOf[level].push_back(numbers.at(next++));
    return numberOf;
}

// Page i of `level` with its neighbour links, and on intermediate levels its tail and children.
PageBytes renderPage(const BulkPage& planned, size_t level, size_t i,
                     const std::vector<std::vector<uint32_t>>& numberOf) {
    IndexPage page = planned.page;
    page.previous = i > 0 ? numberOf[level][i - 1] : 0;
    page.next = i + 1 < numberOf[level].size() ? numberOf[level][i + 1] : 0;
    if (level > 0) {
        page.tail = numberOf[level - 1].back();
        for (IndexEntry& entry : page.entries) entry.child = numberOf[level - 1][entry.child];
    }
    return encodeIndexPage(page, planned.prefix);
}

}  // namespace

std::vector<std::pair<uint32_t, PageBytes>> renderBulkTree(const BulkTree& tree,
                                                           const std::vector<uint32_t>& numbers) {
    const auto numberOf = numberLevels(tree, numbers);
    std::vector<std::pair<uint32_t, PageBytes>> images;
    for (size_t level = tree.size(); level-- > 0;)
        for (size_t i = 0; i < tree[level].size(); ++i)
            images.emplace_back(numberOf[level][i], renderPage(tree[level][i], level, i, numberOf));
    return images;
}

void writeBulkTree(const SortedEntries& entries, uint32_t owner, uint32_t root,
                   const std::function<uint32_t()>& allocate,
                   const std::function<void(uint32_t, const PageBytes&)>& write) {
    // First pass: the leaves' last entries, from which the levels above are planned as usual.
    BulkTree tree(1);
    BulkLeafFiller plan(owner, [&](BulkPage&& page) {
        auto& kept = page.page.entries;
        if (!kept.empty()) kept.erase(kept.begin(), kept.end() - 1);
        tree[0].push_back(std::move(page));
    });
    entries([&](std::span<const uint8_t> entry) { plan.add(entry); });
    plan.finish();
    while (tree.back().size() > 1) tree.push_back(fillIntermediate(tree.back(), owner));

    std::vector<uint32_t> numbers{root};
    while (numbers.size() < bulkPageCount(tree)) numbers.push_back(allocate());
    const auto numberOf = numberLevels(tree, numbers);
    for (size_t level = tree.size(); level-- > 1;)
        for (size_t i = 0; i < tree[level].size(); ++i)
            write(numberOf[level][i], renderPage(tree[level][i], level, i, numberOf));
    // Second pass: the same leaves again, each written as soon as it is full.
    size_t leaf = 0;
    BulkLeafFiller leaves(owner, [&](BulkPage&& page) {
        write(numberOf[0][leaf], renderPage(page, 0, leaf, numberOf));
        ++leaf;
    });
    entries([&](std::span<const uint8_t> entry) { leaves.add(entry); });
    leaves.finish();
    if (leaf != tree[0].size())
        throw EngineError(err::InvalidArgument,
                          "the entries of an index build changed between its passes");
}

}  // namespace tabrook

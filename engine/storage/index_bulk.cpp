// Bulk build: greedy page filling, the levels above the leaves, and leaves written straight from
// their entries' bytes.
#include "engine/storage/index_bulk.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/index_sort.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

using namespace indexpage;

// Turns sorted index entries into a tree of pages. LeafCut decides where one leaf ends and the
// next begins, and both routes share it: planBulkTree keeps whole leaves in memory for
// renderBulkTree, while BulkTreePlanner keeps each leaf's last entry and writes the leaves from a
// spool or from a second reading. Upper levels are planned with positions as children, which
// become page numbers once the pages are numbered from the root down. Entries must come in sorted
// order, and a second reading must repeat the first exactly.
constexpr size_t kMaxPrefix = 0xFF;

// An intermediate level over `below`: every page's last entry but the last page's, with the
// position of its page as child; pages uncompressed.
std::vector<BulkPage> fillIntermediate(const std::vector<BulkPage>& below, uint32_t owner) {
    std::vector<BulkPage> pages;
    BulkPage current;
    current.page.leaf = false;
    current.page.owner = owner;
    size_t used = 0;
    // The last page gets no entry because the tail reaches it. With n pages below there are n - 1
    // entries, so at most n - 1 pages here, and the callers' loops are bound to end at a single
    // root.
    for (size_t i = 0; i + 1 < below.size(); ++i) {
        IndexEntry entry{below[i].page.entries.back().bytes, uint32_t(i)};
        const size_t length = entry.bytes.size() + kChildSize;
        // An empty page takes its first entry whatever the length, so no page is closed empty.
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

// Tests the size the leaf would have with the entry in it: the first entry whole, the others less
// the shared prefix. A refusal changes nothing, so closedPrefix() still describes the leaf without
// the refused entry.
bool LeafCut::joins(std::span<const uint8_t> entry) {
    if (count_ == 0) {
        start(entry);
        return true;
    }
    // Only the prefix every entry so far shares with the first can still count.
    size_t limit = std::min({front_.size(), entry.size(), kMaxPrefix});
    if (count_ > 1) limit = std::min(limit, prefix_);
    const size_t shared = sharedPrefixLength(front_.data(), entry.data(), limit);
    const size_t p = count_ == 1 ? shared : std::min(prefix_, shared);
    // count_ equals the number of entries after the first once this one is in. With a first entry
    // of 20 bytes, others_ 40, count_ 3, a new entry of 20 and p 12, the leaf takes 20 + 40 + 20 -
    // 36 = 44 bytes.
    if (front_.size() + others_ + entry.size() - count_ * p > kIndexEntrySpace) return false;
    prefix_ = p;
    others_ += entry.size();
    ++count_;
    return true;
}

// prefix_ means nothing until a second entry comes, so joins() then takes the shared length as it
// is; a minimum with this 0 would keep the prefix at 0 for the whole leaf.
void LeafCut::start(std::span<const uint8_t> entry) {
    front_.assign(entry.begin(), entry.end());
    count_ = 1;
    prefix_ = 0;
    others_ = 0;
}

size_t LeafCut::lastPrefix() const {
    return count_ < 2 || front_.size() + others_ <= kIndexEntrySpace ? 0 : prefix_;
}

BulkLeafFiller::BulkLeafFiller(uint32_t owner, std::function<void(BulkPage&&)> closed)
    : owner_(owner), closed_(std::move(closed)) {
    current_.page.owner = owner_;
}

void BulkLeafFiller::add(std::span<const uint8_t> bytes) {
    if (!cut_.joins(bytes)) {
        // The prefix must be read before start() resets the cut, and current_ is built anew
        // because a moved-from page has no dependable contents.
        current_.prefix = cut_.closedPrefix();
        closed_(std::move(current_));
        current_ = BulkPage{};
        current_.page.owner = owner_;
        cut_.start(bytes);
    }
    current_.page.entries.push_back(
        IndexEntry{std::vector<uint8_t>(bytes.begin(), bytes.end()), 0});
}

// Must follow the last add, or the open leaf is not handed on. Page and cut are both reset, so a
// later add begins a new leaf.
void BulkLeafFiller::finish() {
    current_.prefix = cut_.lastPrefix();
    closed_(std::move(current_));
    current_ = BulkPage{};
    current_.page.owner = owner_;
    cut_ = LeafCut{};
}

// Levels are added until one holds a single page, the root. A lone leaf is already the root and
// gets nothing above it.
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
    // With one root over three leaves and the numbers 10, 11, 12 and 13, the root gets 10 and the
    // leaves 11 to 13. at() throws when too few numbers are given.
    size_t next = 0;
    for (size_t level = tree.size(); level-- > 0;)
        for (size_t i = 0; i < tree[level].size(); ++i)
            numberOf[level].push_back(numbers.at(next++));
    return numberOf;
}

// Page i of `level` with its neighbour links, and on intermediate levels its tail and children.
PageBytes renderPage(const BulkPage& planned, size_t level, size_t i,
                     const std::vector<std::vector<uint32_t>>& numberOf) {
    // The plan keeps its children as positions; they are replaced by page numbers in this copy
    // alone.
    IndexPage page = planned.page;
    page.previous = i > 0 ? numberOf[level][i - 1] : 0;
    page.next = i + 1 < numberOf[level].size() ? numberOf[level][i + 1] : 0;
    if (level > 0) {
        // Each page of the level gets the same tail, not just the last one.
        page.tail = numberOf[level - 1].back();
        for (IndexEntry& entry : page.entries) entry.child = numberOf[level - 1][entry.child];
    }
    return encodeIndexPage(page, planned.prefix);
}

}  // namespace

std::vector<std::pair<uint32_t, PageBytes>> renderBulkTree(const BulkTree& tree,
                                                           const std::vector<uint32_t>& numbers) {
    // All numbers are settled before the first image, since a page names neighbours and children
    // that are rendered after it.
    const auto numberOf = numberLevels(tree, numbers);
    std::vector<std::pair<uint32_t, PageBytes>> images;
    for (size_t level = tree.size(); level-- > 0;)
        for (size_t i = 0; i < tree[level].size(); ++i)
            images.emplace_back(numberOf[level][i], renderPage(tree[level][i], level, i, numberOf));
    return images;
}

namespace {

// A leaf's image, as encodeIndexPage lays it out, from its entries' bytes one after the other
// (`ends` holds where each ends): the first entry whole, the others without the prefix.
PageBytes renderLeaf(std::span<const uint8_t> bytes, std::span<const uint32_t> ends, size_t prefix,
                     uint32_t owner, uint32_t previous, uint32_t next) {
    PageBytes page{};
    page[0] = kIndexLeafPage;
    page[1] = 0x01;
    writeU32(page.data() + kOwnerAt, owner);
    writeU32(page.data() + kPreviousAt, previous);
    writeU32(page.data() + kNextAt, next);
    // One byte is enough because LeafCut caps the prefix at 255.
    page[kPrefixAt] = uint8_t(prefix);
    size_t at = kIndexEntriesStart;
    size_t begin = 0;
    for (size_t i = 0; i < ends.size(); ++i) {
        const size_t skip = i == 0 ? 0 : prefix;
        // With ends 10 and 22 and a prefix of 4, the first entry takes 10 bytes and the second 22
        // - 10 - 4 = 8.
        const size_t length = ends[i] - begin - skip;
        if (at + length > kPageSize)
            throw EngineError(err::InvalidArgument, "index entries do not fit on their page");
        // The mask marks where each entry but the first begins, and after the loop where the last
        // one ends. An empty leaf gets no bit at all.
        if (i > 0) setMaskBit(page, at);
        std::memcpy(page.data() + at, bytes.data() + begin + skip, length);
        at += length;
        begin = ends[i];
    }
    if (at > kIndexEntriesStart) setMaskBit(page, at);
    const uint16_t free = uint16_t(kPageSize - at);
    page[kFreeAt] = uint8_t(free);
    page[kFreeAt + 1] = uint8_t(free >> 8);
    return page;
}

}  // namespace

BulkTreePlanner::BulkTreePlanner(uint32_t owner) : owner_(owner) {}
BulkTreePlanner::~BulkTreePlanner() = default;
BulkTreePlanner::BulkTreePlanner(BulkTreePlanner&&) noexcept = default;
BulkTreePlanner& BulkTreePlanner::operator=(BulkTreePlanner&&) noexcept = default;

void BulkTreePlanner::setAsideLeaves() {
    spool_ = std::make_unique<LeafSpool>();
}

// The full leaf is closed before the new entry is stored, because closeLeaf() takes whatever is
// stored as that leaf's contents.
void BulkTreePlanner::add(std::span<const uint8_t> entry) {
    if (!cut_.joins(entry)) {
        closeLeaf(cut_.closedPrefix());
        cut_.start(entry);
    }
    if (spool_) {
        leafBytes_.insert(leafBytes_.end(), entry.begin(), entry.end());
        leafEnds_.push_back(uint32_t(leafBytes_.size()));
    } else {
        last_.assign(entry.begin(), entry.end());
    }
}

// With ends 10, 22 and 30 the last entry begins at 22 and has 8 bytes. The span points into the
// planner's own buffers, so it is good only until they change.
std::span<const uint8_t> BulkTreePlanner::lastEntry() const {
    if (!spool_) return last_;
    const size_t n = leafEnds_.size();
    const size_t begin = n > 1 ? leafEnds_[n - 2] : 0;
    return std::span<const uint8_t>(leafBytes_).subspan(begin, n ? leafEnds_[n - 1] - begin : 0);
}

void BulkTreePlanner::closeLeaf(size_t prefix) {
    BulkPage leaf;
    leaf.page.owner = owner_;
    if (cut_.count() > 0) {
        const auto last = lastEntry();
        leaf.page.entries.push_back(IndexEntry{std::vector<uint8_t>(last.begin(), last.end()), 0});
    }
    tree_[0].push_back(std::move(leaf));
    if (!spool_) return;
    // The neighbour links are filled in once the leaves have their page numbers.
    spool_->add(renderLeaf(leafBytes_, leafEnds_, prefix, owner_, 0, 0));
    leafBytes_.clear();
    leafEnds_.clear();
}

// Meant to run once, after the last add: it closes the open leaf and grows tree_ by the upper
// levels.
void BulkTreePlanner::write(const SortedEntries& entries, uint32_t root,
                            const std::function<uint32_t()>& allocate,
                            const std::function<void(uint32_t, const PageBytes&)>& write) {
    closeLeaf(cut_.lastPrefix());  // the last leaf, empty when no entry came
    BulkTree& tree = tree_;
    while (tree.back().size() > 1) tree.push_back(fillIntermediate(tree.back(), owner_));

    // A tree of one leaf lives on the root page and allocates nothing.
    std::vector<uint32_t> numbers{root};
    while (numbers.size() < bulkPageCount(tree)) numbers.push_back(allocate());
    const auto numberOf = numberLevels(tree, numbers);
    // Stops above level 0, whose planned pages hold just a last entry and cannot be rendered from
    // the plan.
    for (size_t level = tree.size(); level-- > 1;)
        for (size_t i = 0; i < tree[level].size(); ++i)
            write(numberOf[level][i], renderPage(tree[level][i], level, i, numberOf));
    const std::vector<uint32_t>& leaves = numberOf[0];
    auto changed = [] {
        return EngineError(err::InvalidArgument,
                           "the entries of an index build changed between its passes");
    };
    if (spool_) {
        if (spool_->size() != leaves.size()) throw changed();
        spool_->forEach([&](size_t leaf, PageBytes& image) {
            // For leaves on pages 11, 12 and 13, the middle one gets 11 and 13, and the outer ends
            // get 0.
            writeU32(image.data() + kPreviousAt, leaf > 0 ? leaves[leaf - 1] : 0);
            writeU32(image.data() + kNextAt, leaf + 1 < leaves.size() ? leaves[leaf + 1] : 0);
            write(leaves[leaf], image);
        });
        spool_.reset();
        return;
    }
    // Second reading: each leaf written as soon as it is full.
    LeafCut cut;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> ends;
    size_t leaf = 0;
    auto close = [&](size_t prefix) {
        // No page number is left for a leaf beyond the plan. Too few leaves are caught after the
        // last close.
        if (leaf >= leaves.size()) throw changed();
        write(leaves[leaf], renderLeaf(bytes, ends, prefix, owner_, leaf > 0 ? leaves[leaf - 1] : 0,
                                       leaf + 1 < leaves.size() ? leaves[leaf + 1] : 0));
        ++leaf;
        bytes.clear();
        ends.clear();
    };
    entries([&](std::span<const uint8_t> entry) {
        if (!cut.joins(entry)) {
            close(cut.closedPrefix());
            cut.start(entry);
        }
        bytes.insert(bytes.end(), entry.begin(), entry.end());
        ends.push_back(uint32_t(bytes.size()));
    });
    // Runs even when no entry came, which writes one empty leaf to the root page.
    close(cut.lastPrefix());
    if (leaf != leaves.size()) throw changed();
}

void writeBulkTree(const SortedEntries& entries, uint32_t owner, uint32_t root,
                   const std::function<uint32_t()>& allocate,
                   const std::function<void(uint32_t, const PageBytes&)>& write) {
    // Calls entries once to plan, and write() calls it again for the leaves, so it must be able to
    // replay the same sequence.
    BulkTreePlanner planner(owner);
    entries([&](std::span<const uint8_t> entry) { planner.add(entry); });
    planner.write(entries, root, allocate, write);
}

}  // namespace tabrook

// IndexTree: inserts with page splits, removals with emptied pages taken out, bulk rebuilds.
#include "engine/storage/index_tree.h"

#include <algorithm>

#include "engine/storage/index_bulk.h"
#include "engine/storage/index_page_view.h"

namespace tabrook {
namespace {

using namespace indexpage;

constexpr int kMaxDepth = 32;

bool byBytes(const IndexEntry& a, const IndexEntry& b) {
    return a.bytes < b.bytes;
}

size_t storedLength(const IndexPage& page, size_t i, size_t prefix) {
    return page.entries[i].bytes.size() + (page.leaf ? 0 : kChildSize) - (i == 0 ? 0 : prefix);
}

// Whether entries [from, to) of `page` fit on one page, as fitsOnPage would find for a page of
// them alone: uncompressed, or a leaf compressed by the prefix its first and last entries share
// (the entries are in order, so every entry shares it).
bool fitsPart(const IndexPage& page, size_t from, size_t to) {
    const size_t childSize = page.leaf ? 0 : kChildSize;
    size_t total = 0;
    for (size_t i = from; i < to; ++i) total += page.entries[i].bytes.size() + childSize;
    if (total <= kIndexEntrySpace) return true;
    if (!page.leaf || to - from < 2) return false;
    const auto& first = page.entries[from].bytes;
    const auto& last = page.entries[to - 1].bytes;
    const size_t limit = std::min({first.size(), last.size(), size_t(0xFF)});
    size_t prefix = 0;
    while (prefix < limit && first[prefix] == last[prefix]) ++prefix;
    return total - (to - from - 1) * prefix <= kIndexEntrySpace;
}

// How many entries go to the left page when `page` splits: all but the last when it was just
// appended to the last page of its level (what a bulk build would give), else about half the bytes.
size_t splitPoint(const IndexPage& page, bool appendedToLast) {
    const size_t n = page.entries.size();
    size_t cut;
    if (appendedToLast) {
        cut = n - 1;
    } else {
        const size_t prefix = page.leaf ? commonPrefix(page) : 0;
        const size_t total = entryBytes(page, prefix);
        size_t left = 0;
        cut = 0;
        while (cut < n - 1 && 2 * left < total) left += storedLength(page, cut++, prefix);
        cut = std::max<size_t>(cut, 1);
    }
    while (cut > 1 && !fitsPart(page, 0, cut)) --cut;
    while (cut < n - 1 && !fitsPart(page, cut, n)) ++cut;
    return cut;
}

}  // namespace

IndexTree::IndexTree(PageSpace& space, uint32_t owner, uint32_t rootPage, uint32_t mapPointer,
                     std::string table)
    : space_(space), owner_(owner), root_(rootPage), map_(mapPointer), table_(std::move(table)) {}

IndexPage IndexTree::load(uint32_t number) {
    return decodeIndexPage(*space_.pager().page(number, {table_, number}), number, site());
}

void IndexTree::write(uint32_t number, const IndexPage& page) {
    const PageBytes image = encodeIndexPage(page);
    space_.pager().modify(number) = image;
}

void IndexTree::patchU32(uint32_t number, size_t offset, uint32_t value) {
    PageBytes& bytes = space_.pager().modify(number);
    for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
}

uint32_t IndexTree::allocate() {
    const uint32_t number = space_.allocatePage();
    space_.markInMap(map_, number, true);
    return number;
}

void IndexTree::release(uint32_t number) {
    space_.markInMap(map_, number, false);
    space_.freePage(number);
}

IndexTree::Path IndexTree::descend(std::span<const uint8_t> target) {
    Path path;
    uint32_t number = root_;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        Node node{number, load(number)};
        if (node.page.owner != owner_)
            raiseDamage({table_, number}, "an index page belongs to another table");
        if (node.page.leaf) {
            path.push_back(std::move(node));
            return path;
        }
        const auto& entries = node.page.entries;
        node.child = size_t(std::find_if(entries.begin(), entries.end(),
                                         [&](const IndexEntry& e) {
                                             return !std::lexicographical_compare(
                                                 e.bytes.begin(), e.bytes.end(), target.begin(),
                                                 target.end());
                                         }) -
                            entries.begin());
        number = node.child < entries.size() ? entries[node.child].child : node.page.tail;
        path.push_back(std::move(node));
    }
    raiseDamage(site(), "an index tree is deeper than any this engine writes");
}

bool IndexTree::containsKey(std::span<const uint8_t> key, uint32_t* leaf) {
    return indexHasKey(space_.pager(), root_, key, site(), leaf);
}

bool IndexTree::insert(const IndexEntry& entry, uint32_t leafHint) {
    if (leafHint != 0)
        if (const std::optional<bool> keyPresent = insertInHintedLeaf(entry, leafHint))
            return *keyPresent;
    if (const std::optional<bool> keyPresent = insertInPlace(entry)) return *keyPresent;
    return insertDecoded(entry);
}

// The insert into a leaf found earlier (by the unique check of the same key), without a descent.
// The leaf is the one a descent would reach when the entry falls after its first entry (or it is
// the first leaf) and before its last (or it is the last leaf, which no parent names); then the
// key's neighbours are on this page. None, with nothing written, otherwise or without room.
std::optional<bool> IndexTree::insertInHintedLeaf(const IndexEntry& entry, uint32_t number) {
    Pager& pager = space_.pager();
    const std::span<const uint8_t> target = entry.bytes;
    const PageRef bytes = pager.page(number, {table_, number});
    if ((*bytes)[0] != kIndexLeafPage) return std::nullopt;
    const IndexPageView page(*bytes, number, site());
    if (page.owner() != owner_) return std::nullopt;
    const size_t at = page.lowerBound(target);
    const bool inside = (at > 0 || page.previous() == 0) && (at < page.count() || page.next() == 0);
    if (!inside) return std::nullopt;
    if (at < page.count() && page.compare(at, target) == 0)
        raiseDamage({table_, number}, "an index already holds the entry of a row being added");
    const bool inPlace = page.canAddInPlace(at, target);
    std::optional<PageBytes> image;
    if (!inPlace && !(image = page.withEntry(at, target))) return std::nullopt;
    const auto key = entry.key();
    const bool keyPresent =
        (at > 0 && page.hasKey(at - 1, key)) || (at < page.count() && page.hasKey(at, key));
    if (inPlace)
        page.addInPlace(pager.modify(number), at, target);
    else
        pager.modify(number) = *image;
    return keyPresent;
}

// The common insert, read and written in the pages' bytes: the leaf takes the entry without a
// split, and no page above it changes (the entry is not the last of a leaf that its parent
// names). None, with nothing written, when that does not hold.
std::optional<bool> IndexTree::insertInPlace(const IndexEntry& entry) {
    Pager& pager = space_.pager();
    const std::span<const uint8_t> target = entry.bytes;
    uint32_t number = root_;
    bool named = false;  // the parent holds a copy of the leaf's last entry
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        const PageRef bytes = pager.page(number, {table_, number});
        const IndexPageView page(*bytes, number, site());
        if (page.owner() != owner_)
            raiseDamage({table_, number}, "an index page belongs to another table");
        if (!page.leaf()) {
            const size_t i = page.lowerBound(target);
            named = i < page.count();
            number = named ? page.child(i) : page.tail();
            continue;
        }
        const size_t at = page.lowerBound(target);
        if (at < page.count() && page.compare(at, target) == 0)
            raiseDamage({table_, number}, "an index already holds the entry of a row being added");
        if (at == page.count() && named) return std::nullopt;
        const bool inPlace = page.canAddInPlace(at, target);
        std::optional<PageBytes> image;
        if (!inPlace && !(image = page.withEntry(at, target))) return std::nullopt;
        // Entries of one key lie together, ordered by row: the same key is a neighbour, on this
        // leaf or, at its ends, on the next leaf over.
        const auto key = entry.key();
        bool keyPresent =
            (at > 0 && page.hasKey(at - 1, key)) || (at < page.count() && page.hasKey(at, key));
        auto neighbourHasKey = [&](uint32_t other, bool last) {
            const PageRef otherBytes = pager.page(other, {table_, other});
            const IndexPageView view(*otherBytes, other, site());
            return view.count() > 0 && view.hasKey(last ? view.count() - 1 : 0, key);
        };
        if (!keyPresent && at == 0 && page.previous() != 0)
            keyPresent = neighbourHasKey(page.previous(), true);
        if (!keyPresent && at == page.count() && page.next() != 0)
            keyPresent = neighbourHasKey(page.next(), false);
        if (inPlace)
            page.addInPlace(pager.modify(number), at, target);
        else
            pager.modify(number) = *image;
        return keyPresent;
    }
    raiseDamage(site(), "an index tree is deeper than any this engine writes");
}

// Any insert, through decoded pages: splits and changes carried up the path.
bool IndexTree::insertDecoded(const IndexEntry& entry) {
    Path path = descend(entry.bytes);
    Node& leaf = path.back();
    auto& entries = leaf.page.entries;
    const auto at = std::lower_bound(entries.begin(), entries.end(), entry, byBytes);
    if (at != entries.end() && at->bytes == entry.bytes)
        raiseDamage({table_, leaf.number}, "an index already holds the entry of a row being added");
    // Entries of one key lie together, ordered by row: the same key is a neighbour, on this leaf
    // or, at its ends, on the next leaf over.
    const auto key = entry.key();
    auto sameKey = [&](const IndexEntry& other) {
        const auto k = other.key();
        return k.size() == key.size() && std::equal(k.begin(), k.end(), key.begin());
    };
    bool keyPresent =
        (at != entries.begin() && sameKey(*(at - 1))) || (at != entries.end() && sameKey(*at));
    if (!keyPresent && at == entries.begin() && leaf.page.previous != 0) {
        const IndexPage before = load(leaf.page.previous);
        keyPresent = !before.entries.empty() && sameKey(before.entries.back());
    }
    if (!keyPresent && at == entries.end() && leaf.page.next != 0) {
        const IndexPage after = load(leaf.page.next);
        keyPresent = !after.entries.empty() && sameKey(after.entries.front());
    }
    leaf.appended = at == entries.end();
    entries.insert(at, IndexEntry{entry.bytes, 0});
    settle(path, path.size() - 1);
    return keyPresent;
}

// Writes path[level] after a change, splitting it when it overflows, and carries the change to
// its parent: a new page's entry, or a copy of a changed last entry.
void IndexTree::settle(Path& path, size_t level) {
    Node& node = path[level];
    bool parentChanged = false;
    if (!fitsOnPage(node.page)) {
        if (level == 0) {
            splitRoot(node);
            return;
        }
        splitBefore(path, level);
        parentChanged = true;
    }
    write(node.number, node.page);
    if (level == 0) return;
    Node& parent = path[level - 1];
    if (parent.child < parent.page.entries.size() && !node.page.entries.empty()) {
        auto& reference = parent.page.entries[parent.child].bytes;
        if (reference != node.page.entries.back().bytes) {
            reference = node.page.entries.back().bytes;
            parentChanged = true;
        }
    }
    if (parentChanged) settle(path, level - 1);
}

// The root keeps its number: its entries move to two new pages under it.
void IndexTree::splitRoot(Node& root) {
    const size_t cut = splitPoint(root.page, root.appended);
    IndexPage left, right;
    left.leaf = right.leaf = root.page.leaf;
    left.owner = right.owner = owner_;
    left.tail = right.tail = root.page.tail;
    left.entries.assign(root.page.entries.begin(), root.page.entries.begin() + cut);
    right.entries.assign(root.page.entries.begin() + cut, root.page.entries.end());
    const uint32_t leftNumber = allocate();
    const uint32_t rightNumber = allocate();
    left.next = rightNumber;
    right.previous = leftNumber;
    write(leftNumber, left);
    write(rightNumber, right);
    IndexPage top;
    top.leaf = false;
    top.owner = owner_;
    top.tail = rightNumber;
    top.entries.push_back(IndexEntry{left.entries.back().bytes, leftNumber});
    write(root_, top);
}

// Moves the first entries of path[level] to a new page linked in before it and gives that page
// an entry in the parent, in front of the entry of the old page (or at the end for the tail).
void IndexTree::splitBefore(Path& path, size_t level) {
    Node& node = path[level];
    Node& parent = path[level - 1];
    const bool last = parent.child == parent.page.entries.size();
    const size_t cut = splitPoint(node.page, last && node.appended);
    IndexPage left;
    left.leaf = node.page.leaf;
    left.owner = owner_;
    left.tail = node.page.tail;
    left.entries.assign(node.page.entries.begin(), node.page.entries.begin() + cut);
    node.page.entries.erase(node.page.entries.begin(), node.page.entries.begin() + cut);
    const uint32_t number = allocate();
    left.previous = node.page.previous;
    left.next = node.number;
    if (left.previous != 0) patchU32(left.previous, kNextAt, number);
    node.page.previous = number;
    write(number, left);
    auto& entries = parent.page.entries;
    entries.insert(entries.begin() + parent.child, IndexEntry{left.entries.back().bytes, number});
    parent.appended = parent.child + 1 == entries.size();
    ++parent.child;
}

void IndexTree::remove(const IndexEntry& entry) {
    Path path = descend(entry.bytes);
    Node& leaf = path.back();
    auto& entries = leaf.page.entries;
    const auto at = std::lower_bound(entries.begin(), entries.end(), entry, byBytes);
    if (at == entries.end() || at->bytes != entry.bytes)
        raiseDamage({table_, leaf.number}, "an index has no entry for a row it should hold");
    entries.erase(at);
    const size_t level = path.size() - 1;
    if (!entries.empty() || level == 0)
        settle(path, level);
    else
        removeEmpty(path, level);
    collapseRoot();
}

// path[level] (not the root) has no entries left: it leaves the tree.
void IndexTree::removeEmpty(Path& path, size_t level) {
    Node& node = path[level];
    Node& parent = path[level - 1];
    if (parent.child == parent.page.entries.size()) {
        removeLast(path, level);
        return;
    }
    if (node.page.previous != 0) patchU32(node.page.previous, kNextAt, node.page.next);
    if (node.page.next != 0) patchU32(node.page.next, kPreviousAt, node.page.previous);
    release(node.number);
    parent.page.entries.erase(parent.page.entries.begin() + parent.child);
    const bool parentHasEntry =
        level >= 2 && path[level - 2].child < path[level - 2].page.entries.size();
    if (parent.page.entries.empty() && parentHasEntry)
        removeEmpty(path, level - 1);
    else
        settle(path, level - 1);
}

// path[level], the last page of its level, covers nothing any more: the page before it becomes
// the last, loses its entry above and is named by the tails of the level above.
void IndexTree::removeLast(Path& path, size_t level) {
    Node& node = path[level];
    const uint32_t previous = node.page.previous;
    if (previous == 0) {  // the only page of its level: the tree is empty
        for (size_t k = level; k >= 1; --k) release(path[k].number);
        IndexPage empty;
        empty.owner = owner_;
        write(root_, empty);
        return;
    }
    patchU32(previous, kNextAt, 0);
    release(node.number);
    Node& parent = path[level - 1];
    parent.page.tail = previous;
    for (uint32_t p = parent.page.previous; p != 0;) {
        patchU32(p, kTailAt, previous);
        p = readU32(space_.pager().page(p, {table_, p})->data() + kPreviousAt);
    }
    if (!parent.page.entries.empty()) {
        if (parent.page.entries.back().child != previous)
            raiseDamage({table_, parent.number},
                        "an index level's last entries do not name its pages in order");
        parent.page.entries.pop_back();
        settle(path, level - 1);
        return;
    }
    // The parent held only its tail: the entry of `previous` ends the page before the parent,
    // and the parent, now covering nothing, goes the same way.
    if (level == 1 || parent.page.previous == 0)
        raiseDamage({table_, parent.number}, "an intermediate index page covers only its tail");
    const uint32_t before = parent.page.previous;
    IndexPage beforePage = load(before);
    if (beforePage.entries.empty() || beforePage.entries.back().child != previous)
        raiseDamage({table_, before},
                    "an index level's last entries do not name its pages in order");
    beforePage.entries.pop_back();
    write(before, beforePage);
    removeLast(path, level - 1);
}

// A root left with only its tail takes that page's place.
void IndexTree::collapseRoot() {
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        IndexPage root = load(root_);
        if (root.leaf || !root.entries.empty()) return;
        const uint32_t only = root.tail;
        IndexPage child = load(only);
        child.previous = child.next = 0;
        write(root_, child);
        release(only);
    }
}

void IndexTree::rebuild(const std::vector<IndexEntry>& sorted) {
    rebuildFrom(SortedEntries([&](const std::function<void(std::span<const uint8_t>)>& visit) {
        for (const IndexEntry& entry : sorted) visit(entry.bytes);
    }));
}

void IndexTree::rebuildFrom(const SortedEntries& sorted) {
    for (uint32_t page : indexTreePages(space_.pager(), root_, site()))
        if (page != root_) release(page);
    writeBulkTree(
        sorted, owner_, root_, [&] { return allocate(); },
        [&](uint32_t number, const PageBytes& image) { space_.pager().modify(number) = image; });
}

}  // namespace tabrook

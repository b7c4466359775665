// Reading index trees: full scans along the leaf chain, seeks through the intermediate levels,
// and the set of a tree's pages.
#include "engine/storage/index_tree.h"

#include <algorithm>
#include <set>

#include "engine/storage/index_page_view.h"

namespace tabrook {
namespace {

constexpr int kMaxDepth = 32;

IndexPage readPage(Pager& pager, uint32_t number, const DamageSite& site) {
    return decodeIndexPage(*pager.page(number, {site.table, number}), number, site);
}

// The leaf reached from `root` by taking, on each intermediate page, the first entry whose bytes
// are >= target (no target: the first entry), else the tail. Pages are read where they lie; the
// leaf is left to the caller to check.
uint32_t leafFor(Pager& pager, uint32_t root, const std::span<const uint8_t>* target,
                 const DamageSite& site) {
    uint32_t number = root;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        const PageRef bytes = pager.page(number, {site.table, number});
        if ((*bytes)[0] == kIndexLeafPage) return number;  // the caller reads it
        const IndexPageView page(*bytes, number, site);
        const size_t i = target ? page.lowerBound(*target) : 0;
        number = i == page.count() ? page.tail() : page.child(i);
        if (number == 0)
            raiseDamage({site.table, number}, "an intermediate index page has no child to follow");
    }
    raiseDamage(site, "an index tree is deeper than any this engine writes");
}

}  // namespace

void forEachIndexEntry(Pager& pager, uint32_t rootPage, const DamageSite& site,
                       const std::function<void(IndexEntry&)>& each) {
    uint32_t number = leafFor(pager, rootPage, nullptr, site);
    IndexPage page = readPage(pager, number, site);
    std::set<uint32_t> seen{number};
    while (true) {
        for (IndexEntry& entry : page.entries) each(entry);
        if (page.next == 0) return;
        if (!seen.insert(page.next).second)
            raiseDamage({site.table, page.next}, "an index's leaf chain loops");
        number = page.next;
        page = readPage(pager, number, site);
        if (!page.leaf)
            raiseDamage({site.table, number},
                        "an index's leaf chain leads to an intermediate page");
    }
}

std::vector<IndexEntry> walkIndex(Pager& pager, uint32_t rootPage, const DamageSite& site) {
    std::vector<IndexEntry> entries;
    forEachIndexEntry(pager, rootPage, site, [&](IndexEntry& entry) { entries.push_back(std::move(entry)); });
    return entries;
}

namespace {

// Calls `found` with the page number, the page and position of the first leaf entry >= target
// (none: position count()), following the leaf chain past leaves that end before it.
template <typename Found>
auto seekInPlace(Pager& pager, uint32_t rootPage, std::span<const uint8_t> target,
                 const DamageSite& site, Found&& found) {
    uint32_t number = leafFor(pager, rootPage, &target, site);
    std::set<uint32_t> seen;  // filled only when the search goes past its first leaf
    while (true) {
        const PageRef bytes = pager.page(number, {site.table, number});
        const IndexPageView page(*bytes, number, site);
        const size_t i = page.lowerBound(target);
        if (i < page.count() || page.next() == 0) return found(number, page, i);
        if (seen.empty()) seen.insert(number);
        if (!seen.insert(page.next()).second)
            raiseDamage({site.table, page.next()}, "an index's leaf chain loops");
        number = page.next();
    }
}

}  // namespace

std::optional<IndexEntry> seekIndex(Pager& pager, uint32_t rootPage,
                                    std::span<const uint8_t> target, const DamageSite& site) {
    return seekInPlace(
        pager, rootPage, target, site, [](uint32_t, const IndexPageView& page, size_t i) {
            return i < page.count() ? std::optional<IndexEntry>(page.entry(i)) : std::nullopt;
        });
}

bool indexHasKey(Pager& pager, uint32_t rootPage, std::span<const uint8_t> key,
                 const DamageSite& site, uint32_t* leaf) {
    return seekInPlace(pager, rootPage, key, site,
                       [&](uint32_t number, const IndexPageView& page, size_t i) {
                           if (leaf) *leaf = number;
                           return i < page.count() && page.hasKey(i, key);
                       });
}

std::vector<uint32_t> indexTreePages(Pager& pager, uint32_t rootPage, const DamageSite& site) {
    std::vector<uint32_t> pages{rootPage};
    std::set<uint32_t> seen{rootPage};
    for (size_t i = 0; i < pages.size(); ++i) {
        const IndexPage page = readPage(pager, pages[i], site);
        if (page.leaf) continue;
        auto visit = [&](uint32_t child) {
            if (child != 0 && seen.insert(child).second) pages.push_back(child);
        };
        for (const IndexEntry& entry : page.entries) visit(entry.child);
        visit(page.tail);
    }
    return pages;
}

}  // namespace tabrook

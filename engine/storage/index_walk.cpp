// Reading index trees: full scans along the leaf chain, seeks through the intermediate levels,
// and the set of a tree's pages.
#include "engine/storage/index_tree.h"

#include <algorithm>
#include <set>

namespace tabrook {
namespace {

constexpr int kMaxDepth = 32;

bool lessThan(const std::vector<uint8_t>& bytes, std::span<const uint8_t> target) {
    return std::lexicographical_compare(bytes.begin(), bytes.end(), target.begin(), target.end());
}

IndexPage readPage(Pager& pager, uint32_t number, const DamageSite& site) {
    return decodeIndexPage(*pager.page(number, {site.table, number}), number, site);
}

// The leaf reached from `root` by taking, on each intermediate page, the first entry whose bytes
// are >= target (no target: the first entry), else the tail.
std::pair<uint32_t, IndexPage> leafFor(Pager& pager, uint32_t root, const std::span<const uint8_t>* target,
                                       const DamageSite& site) {
    uint32_t number = root;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        IndexPage page = readPage(pager, number, site);
        if (page.leaf) return {number, std::move(page)};
        auto it = page.entries.begin();
        if (target)
            it = std::find_if(page.entries.begin(), page.entries.end(),
                              [&](const IndexEntry& e) { return !lessThan(e.bytes, *target); });
        number = it == page.entries.end() ? page.tail : it->child;
        if (number == 0) raiseDamage({site.table, number}, "an intermediate index page has no child to follow");
    }
    raiseDamage(site, "an index tree is deeper than any this engine writes");
}

}  // namespace

std::vector<IndexEntry> walkIndex(Pager& pager, uint32_t rootPage, const DamageSite& site) {
    auto [number, page] = leafFor(pager, rootPage, nullptr, site);
    std::vector<IndexEntry> entries;
    std::set<uint32_t> seen{number};
    while (true) {
        for (IndexEntry& entry : page.entries) entries.push_back(std::move(entry));
        if (page.next == 0) return entries;
        if (!seen.insert(page.next).second) raiseDamage({site.table, page.next}, "an index's leaf chain loops");
        number = page.next;
        page = readPage(pager, number, site);
        if (!page.leaf) raiseDamage({site.table, number}, "an index's leaf chain leads to an intermediate page");
    }
}

std::optional<IndexEntry> seekIndex(Pager& pager, uint32_t rootPage, std::span<const uint8_t> target,
                                    const DamageSite& site) {
    auto [number, page] = leafFor(pager, rootPage, &target, site);
    std::set<uint32_t> seen{number};
    while (true) {
        for (IndexEntry& entry : page.entries)
            if (!lessThan(entry.bytes, target)) return std::move(entry);
        if (page.next == 0) return std::nullopt;
        if (!seen.insert(page.next).second) raiseDamage({site.table, page.next}, "an index's leaf chain loops");
        number = page.next;
        page = readPage(pager, number, site);
    }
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

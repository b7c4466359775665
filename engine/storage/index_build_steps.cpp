// planSortedEntries / writePlannedTree: one pass each over the sorter's entries.
#include "engine/storage/index_build_steps.h"

#include <algorithm>
#include <vector>

namespace tabrook {

// Runs a bulk build in two steps that share one planner. planSortedEntries feeds it the sorted
// entries and counts keys as they pass, which works because sorting puts equal keys side by side.
// writePlannedTree then lays out that plan through callbacks that allocate, mark and fill pages,
// so it must come second.
SortedKeys planSortedEntries(IndexEntrySorter& sorter, BulkTreePlanner& planner) {
    SortedKeys keys;
    std::vector<uint8_t> previous;  // the key of the entry before
    bool first = true;
    if (sorter.runsWritten() > 0) planner.setAsideLeaves();  // spilled: merge the runs only once
    sorter.forEach([&](std::span<const uint8_t> entry, bool hasNull) {
        const auto key = entry.first(entry.size() - kRowPointerSize);
        // Without the first flag, an empty key at the start would equal the still empty previous.
        const bool repeated = !first && std::ranges::equal(previous, key);
        if (!repeated) ++keys.distinct;
        if (repeated && !hasNull && !keys.firstRepeat)
            keys.firstRepeat = IndexEntry{std::vector<uint8_t>(entry.begin(), entry.end()), 0}.row();
        previous.assign(key.begin(), key.end());
        first = false;
        planner.add(entry);
    });
    return keys;
}

void writePlannedTree(PageSpace& space, BulkTreePlanner& planner, IndexEntrySorter& sorter,
                      uint32_t root, uint32_t mapPointer) {
    Pager& pager = space.pager();
    planner.write(
        [&](const std::function<void(std::span<const uint8_t>)>& visit) {
            sorter.forEach([&](std::span<const uint8_t> entry, bool) { visit(entry); });
        },
        root,
        [&] {
            const uint32_t number = space.allocatePage();
            // The root comes from the caller and does not pass through here, so it is not marked.
            space.markInMap(mapPointer, number, true);
            return number;
        },
        [&](uint32_t number, const PageBytes& image) { pager.modify(number) = image; });
}

}  // namespace tabrook

// checkDataPageLayout: the packing and free-space rules of a data page.
#include "engine/storage/consistency_pages.h"

#include "engine/storage/data_page.h"

namespace tabrook {
namespace {
// Recomputes a data page's layout from its row offset table and reports each mismatch as text
// instead of throwing. The slot count is tested before the table is read, so no slot entry is read
// past the page. One pass then walks the slots downward from the page end and adds up the row
// lengths, which give the free space to compare with the stored field. A broken offset clears
// rowsReadable and ends the check early, since later row bounds would mean nothing.
constexpr size_t kOffsetTable = 0x0A;
constexpr uint16_t kOffsetMask = 0x1FFF;
}  // namespace

PageLayoutCheck checkDataPageLayout(const PageBytes& page, uint32_t number) {
    PageLayoutCheck check;
    std::vector<std::string>& problems = check.problems;
    const std::string where = "page " + std::to_string(number);
    const size_t slots = readU16(page.data() + 8);
    const size_t tableEnd = kOffsetTable + 2 * slots;
    if (tableEnd > kPageSize) {
        problems.push_back(where + ": its " + std::to_string(slots) + " row slots do not fit the page");
        check.rowsReadable = false;
        return check;
    }
    size_t previous = kPageSize;
    size_t rowBytes = 0;
    for (size_t i = 0; i < slots; ++i) {
        const uint16_t raw = readU16(page.data() + kOffsetTable + 2 * i);
        const size_t start = raw & kOffsetMask;
        const std::string slot = where + " row " + std::to_string(i);
        // Because previous starts at the page size, this also catches a slot 0 offset past the
        // page end. Passing it keeps previous - start below from wrapping.
        if (start > previous) {
            problems.push_back(slot + " starts at " + std::to_string(start) + ", above the row before it (" +
                               std::to_string(previous) + "): the rows are not packed in slot order");
            check.rowsReadable = false;
            return check;
        }
        if (start < tableEnd) {
            problems.push_back(slot + " starts at " + std::to_string(start) + ", inside the row offset table");
            check.rowsReadable = false;
            return check;
        }
        if ((raw & 0xC000) == kSlotDeleted && start != previous)
            problems.push_back(slot + " is deleted but still holds " + std::to_string(previous - start) + " bytes");
        rowBytes += previous - start;
        previous = start;
    }
    // Rows of 100 and 50 bytes give tableEnd 14 and 2048 - 14 - 150 = 1884. Every start is at or
    // above tableEnd here, so the subtraction cannot wrap.
    const size_t expected = kPageSize - tableEnd - rowBytes;
    const uint16_t stored = readU16(page.data() + 2);
    if (stored != expected)
        problems.push_back(where + ": its free-space field says " + std::to_string(stored) + " bytes, but " +
                           std::to_string(expected) + " are free");
    return check;
}

}  // namespace tabrook

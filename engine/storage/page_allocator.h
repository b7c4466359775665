// PageAllocator: hands out and takes back pages through the global usage map (page 1, row 0),
// where a set bit means free and pages past the end of the file count as free. A page the map
// does not reach counts as used. Works inside a pager transaction and rolls back with it.
#pragma once

#include <cstdint>

#include "engine/storage/pager.h"
#include "engine/storage/usage_map_writer.h"

namespace tabrook {

class PageAllocator final : public PageSource {
public:
    // 1 GiB of 2048-byte pages: the size limit of a Jet 3 file.
    static constexpr uint32_t kMaxPages = 1u << 19;

    // `pageLimit` caps the file's page count (tests pass a small one).
    explicit PageAllocator(Pager& pager, uint32_t pageLimit = kMaxPages);

    // The lowest free page of the file, else a new page at its end; marked used. The caller
    // formats it. Throws kDatabaseFullError when the file may not grow.
    uint32_t allocate();
    // Marks `page` free; its content is left alone.
    void free(uint32_t page);
    bool isFree(uint32_t page) const;

    uint32_t allocatePage() override { return allocate(); }

private:
    // Bitmap pages for the global map itself: always appended, marked used by the map writer.
    class Appender final : public PageSource {
    public:
        explicit Appender(const PageAllocator& owner) : owner_(owner) {}
        uint32_t allocatePage() override;

    private:
        const PageAllocator& owner_;
    };

    void setGlobalBit(uint32_t page, bool free);

    Pager& pager_;
    uint32_t limit_;
    // No page below this one is free: the search starts here. Known only within the transaction
    // that learnt it (a rollback may free pages again).
    uint32_t searchFrom_ = 2;
    uint64_t searchTransaction_ = 0;
    void checkSearchHint();
    Appender appender_{*this};
};

}  // namespace tabrook

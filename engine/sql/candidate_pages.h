// CandidatePages: the candidates of an IN look-up that outgrew its memory, in key order, written in
// pages of about 4 KiB to a temporary file removed from its folder at once. Each page holds its
// entries' keys as a fixed-width array, their arrival positions, the ends of their values, then
// the values (spilled_row_codec). Memory keeps one small record a page (where it lies, its first
// and last keys) and a cache of pages read, of a fixed size; a probe reads only the pages that can
// hold its key and decodes only the values under it. Sorted runs of pages merge into one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/sql/result_set.h"
#include "engine/value/value.h"

namespace tabrook::sql {

class CandidatePages {
  public:
    // Opens the temporary file (read and write, removed when closed); null when it cannot.
    using OpenFile = std::function<std::FILE*()>;

    // 3183 when the temporary file cannot be made; without `open`, openTemporaryStream makes it.
    // Up to about `cacheBytes` of pages read are kept (at least one page).
    explicit CandidatePages(const OpenFile& open = nullptr, size_t cacheBytes = 0);

    // The entries of the runs on `runs` (each in key order, ending where `runEnds` says, in pages;
    // later runs' positions after earlier ones') in one, in which equal keys keep the order of
    // their positions.
    static std::unique_ptr<CandidatePages> merge(const CandidatePages& runs,
                                                 const std::vector<size_t>& runEnds,
                                                 const OpenFile& open, size_t cacheBytes);

    // Entries come in key order; `position` is the candidate's place in the order they came.
    // 3183 when the file cannot be written.
    void append(uint64_t key, uint32_t position, const Value& value);
    // The same with the value as appendRowBytes gives it.
    void appendEncoded(uint64_t key, uint32_t position, const uint8_t* bytes, size_t size);
    // Writes the page being filled: after the last append, and at the end of each run.
    void finish();

    // Calls test(value) for the candidates under `key`, in the order they came, until it returns
    // true; says whether it did.
    template <typename Test>
    bool anyUnder(uint64_t key, Test&& test) const;
    // Calls visit(position, value) for every candidate whose position wanted(position) accepts
    // (asked again before each), page by page. The order is the keys', not the positions'.
    template <typename Wanted, typename Visit>
    void forEach(Wanted&& wanted, Visit&& visit) const;

    size_t pageCount() const { return pages_.size(); }
    // Keeps up to about `bytes` of pages read from now on (at least one page).
    void setCacheBytes(size_t bytes);

  private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    struct Page {
        uint64_t firstKey;
        uint64_t offset;
        uint32_t bytes;
        uint32_t count;
        uint32_t firstPosition;  // the least position on the page
    };
    // A page read into memory: count keys, count positions, count value ends, then the values.
    struct Loaded {
        const uint8_t* base = nullptr;
        uint32_t count = 0;
        uint64_t key(uint32_t i) const { return load<uint64_t>(base + 8 * size_t(i)); }
        uint32_t position(uint32_t i) const {
            return load<uint32_t>(base + 8 * size_t(count) + 4 * size_t(i));
        }
        Value value(uint32_t i) const;
        const uint8_t* valueBytes(uint32_t i) const {
            return base + 16 * size_t(count) + (i == 0 ? 0 : valueEnd(i - 1));
        }
        size_t valueSize(uint32_t i) const { return valueEnd(i) - (i == 0 ? 0 : valueEnd(i - 1)); }

      private:
        template <typename T>
        static T load(const uint8_t* at) {
            T v;
            std::memcpy(&v, at, sizeof v);
            return v;
        }
        uint32_t valueEnd(uint32_t i) const {
            return load<uint32_t>(base + 12 * size_t(count) + 4 * size_t(i));
        }
    };
    Loaded load(size_t page) const;  // through the cache
    void readPage(size_t page, std::vector<uint8_t>& into) const;
    void writePage();

    std::unique_ptr<std::FILE, FileCloser> file_;
    uint64_t fileEnd_ = 0;
    std::vector<Page> pages_;
    std::vector<uint64_t> lastKeys_;  // each page's last key, apart for a compact search
    // The page being filled.
    std::vector<uint64_t> keys_;
    std::vector<uint32_t> positions_;
    std::vector<uint32_t> valueEnds_;
    std::vector<uint8_t> values_;
    std::vector<uint8_t> encoded_;
    Row encoding_{Value()};  // the row of one value that append encodes
    // Pages read, each in the slot of its number modulo the slots' count; a page loaded stays
    // valid until a page of the same slot is loaded.
    struct CachedPage {
        size_t page = SIZE_MAX;
        std::vector<uint8_t> bytes;
    };
    mutable std::vector<CachedPage> cache_;
};

template <typename Test>
bool CandidatePages::anyUnder(uint64_t key, Test&& test) const {
    // The first page whose last key is not below `key`; equal keys may run on into later pages.
    const size_t first =
        size_t(std::lower_bound(lastKeys_.begin(), lastKeys_.end(), key) - lastKeys_.begin());
    for (size_t p = first; p < pages_.size() && pages_[p].firstKey <= key; ++p) {
        const Loaded page = load(p);
        uint32_t at = 0, end = page.count;
        while (at < end) {
            const uint32_t mid = (at + end) / 2;
            if (page.key(mid) < key)
                at = mid + 1;
            else
                end = mid;
        }
        for (; at < page.count && page.key(at) == key; ++at)
            if (test(page.value(at))) return true;
    }
    return false;
}

template <typename Wanted, typename Visit>
void CandidatePages::forEach(Wanted&& wanted, Visit&& visit) const {
    for (size_t p = 0; p < pages_.size(); ++p) {
        if (!wanted(pages_[p].firstPosition)) continue;
        const Loaded page = load(p);
        for (uint32_t i = 0; i < page.count; ++i) {
            const uint32_t position = page.position(i);
            if (wanted(position)) visit(position, page.value(i));
        }
    }
}

}  // namespace tabrook::sql

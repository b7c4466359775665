// Transactions larger than the page cache: spilled pages go out in batches after one journal flush
// (journal flushes grow with the number of batches, not of pages), the journal is always flushed
// before a database page is overwritten, and the outcome is the same as with a cache that fits.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <vector>

#include "engine/storage/journal.h"
#include "engine/storage/pager.h"
#include "engine/value/engine_error.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

using testing::TempDir;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Counts flushes per file and checks the journal's ordering as it happens: a database write while
// the journal holds unflushed bytes, or a journal removed while database writes are unflushed,
// is recorded as a violation.
class OrderCheckingVfs final : public Vfs {
  public:
    explicit OrderCheckingVfs(std::string databasePath)
        : database_(std::move(databasePath)), journal_(journalPathFor(database_)) {}

    int journalSyncs = 0;
    int databaseWrites = 0;
    std::vector<std::string> violations;

    std::unique_ptr<VfsFile> open(const std::string& path, OpenMode mode) override {
        return std::make_unique<File>(*this, path, posixVfs().open(path, mode));
    }
    bool exists(const std::string& path) override { return posixVfs().exists(path); }
    void remove(const std::string& path) override {
        if (path == journal_ && databaseUnsynced_)
            violations.push_back("journal removed before the database was flushed");
        posixVfs().remove(path);
    }
    void rename(const std::string& from, const std::string& to) override {
        posixVfs().rename(from, to);
    }
    void renameNoReplace(const std::string& from, const std::string& to) override {
        posixVfs().renameNoReplace(from, to);
    }
    void syncFolder(const std::string& folder) override { posixVfs().syncFolder(folder); }

  private:
    class File final : public VfsFile {
      public:
        File(OrderCheckingVfs& vfs, std::string path, std::unique_ptr<VfsFile> inner)
            : vfs_(vfs), path_(std::move(path)), inner_(std::move(inner)) {}
        uint64_t size() override { return inner_->size(); }
        size_t read(uint64_t offset, void* buffer, size_t n) override {
            return inner_->read(offset, buffer, n);
        }
        void write(uint64_t offset, const void* buffer, size_t n) override {
            if (path_ == vfs_.database_) {
                if (vfs_.journalUnsynced_)
                    vfs_.violations.push_back("database written before the journal was flushed");
                vfs_.databaseUnsynced_ = true;
                ++vfs_.databaseWrites;
            } else if (path_ == vfs_.journal_) {
                vfs_.journalUnsynced_ = true;
            }
            inner_->write(offset, buffer, n);
        }
        void sync() override {
            if (path_ == vfs_.database_) vfs_.databaseUnsynced_ = false;
            if (path_ == vfs_.journal_) {
                vfs_.journalUnsynced_ = false;
                ++vfs_.journalSyncs;
            }
            inner_->sync();
        }
        void truncate(uint64_t size) override { inner_->truncate(size); }
        bool tryLock() override { return inner_->tryLock(); }
        std::string identity() override { return inner_->identity(); }

      private:
        OrderCheckingVfs& vfs_;
        std::string path_;
        std::unique_ptr<VfsFile> inner_;
    };

    std::string database_, journal_;
    bool journalUnsynced_ = false;
    bool databaseUnsynced_ = false;
};

// A file of `pages` pages, page n filled with the byte n.
std::string makeFile(const TempDir& dir, int pages) {
    const std::string path = dir.file("data.mdb");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int n = 0; n < pages; ++n) out << std::string(kPageSize, static_cast<char>(n));
    return path;
}

constexpr size_t kCache = 64;
constexpr int kFilePages = 512;

enum class Pattern { Sequential, Random, Revisit };

// Changes pages in `pattern` (each change stamps a counter into the page) and appends `appended`
// pages; returns how many page changes were made.
int changePages(Pager& pager, Pattern pattern, int appended) {
    std::mt19937 random(7);
    int changes = 0;
    auto stamp = [&](uint32_t number) {
        PageBytes& bytes = pager.modify(number);
        bytes[100] = uint8_t(++changes);
        bytes[101] = uint8_t(changes >> 8);
    };
    switch (pattern) {
        case Pattern::Sequential:
            for (uint32_t n = 0; n < kFilePages; ++n) stamp(n);
            break;
        case Pattern::Random:
            for (int i = 0; i < 3 * kFilePages; ++i) stamp(random() % kFilePages);
            break;
        case Pattern::Revisit:
            // Pages spilled early are changed again after they left the cache, and again later.
            for (int round = 0; round < 3; ++round)
                for (uint32_t n = round; n < kFilePages; n += 3) stamp(n);
            for (uint32_t n = 0; n < kFilePages; n += 5) stamp(n);
            break;
    }
    for (int i = 0; i < appended; ++i) {
        const uint32_t number = pager.appendPage();
        stamp(number);
        if (i % 4 == 0) stamp(static_cast<uint32_t>(random() % pager.pageCount()));
    }
    return changes;
}

// The file after the same changes made with a cache large enough to hold them all.
std::string expectedAfter(Pattern pattern, int appended) {
    TempDir dir;
    const std::string path = makeFile(dir, kFilePages);
    {
        Pager pager(posixVfs(), path, posixVfs().open(path, OpenMode::ReadWrite), false,
                    4 * kFilePages);
        pager.begin();
        changePages(pager, pattern, appended);
        pager.commit();
    }
    return readAll(path);
}

TEST(PagerSpill, JournalFlushesGrowWithBatchesNotPages) {
    // Transactions changing 2, 8 and 16 caches' worth of existing pages, each page journaled.
    for (int changed : {128, 512, 1024}) {
        SCOPED_TRACE("changed " + std::to_string(changed));
        TempDir dir;
        const std::string path = makeFile(dir, 1024);
        OrderCheckingVfs vfs(path);
        Pager pager(vfs, path, vfs.open(path, OpenMode::ReadWrite), false, kCache);
        pager.begin();
        for (uint32_t n = 0; n < uint32_t(changed); ++n) {
            pager.page((n * 7) % 1024);  // reads in between, as a copy does
            pager.modify(n)[0] = 0xEE;
        }
        pager.commit();
        // A spill writes the changed pages among the coldest quarter of the cache (about half of
        // it here, the rest was only read) after one flush: about eight pages a flush, where
        // spilling page by page would flush once per page.
        EXPECT_LE(vfs.journalSyncs, changed / 6 + 1);
        // Neighbouring pages go out in shared writes.
        EXPECT_LE(vfs.databaseWrites, changed / 6 + 1);
        EXPECT_TRUE(vfs.violations.empty()) << vfs.violations.front();
        EXPECT_EQ((*pager.page(changed - 1))[0], 0xEE);
        if (changed < 1024) {
            EXPECT_EQ((*pager.page(changed))[0], uint8_t(changed));  // untouched
        }
    }
}

TEST(PagerSpill, SpillingKeepsTheJournalOrderAndTheResult) {
    for (Pattern pattern : {Pattern::Sequential, Pattern::Random, Pattern::Revisit}) {
        for (bool commit : {true, false}) {
            SCOPED_TRACE("pattern " + std::to_string(int(pattern)) +
                         (commit ? " commit" : " rollback"));
            TempDir dir;
            const std::string path = makeFile(dir, kFilePages);
            const std::string before = readAll(path);
            OrderCheckingVfs vfs(path);
            {
                Pager pager(vfs, path, vfs.open(path, OpenMode::ReadWrite), false, kCache);
                pager.begin();
                changePages(pager, pattern, 200);
                if (commit) {
                    pager.commit();
                } else {
                    pager.rollback();
                    // The cache must not keep a page the rollback undid.
                    EXPECT_EQ(pager.pageCount(), uint32_t(kFilePages));
                    for (uint32_t n = 0; n < kFilePages; n += 37)
                        EXPECT_EQ((*pager.page(n))[100], uint8_t(n));
                }
            }
            EXPECT_TRUE(vfs.violations.empty()) << vfs.violations.front();
            EXPECT_FALSE(posixVfs().exists(journalPathFor(path)));
            EXPECT_EQ(readAll(path), commit ? expectedAfter(pattern, 200) : before);
        }
    }
}

}  // namespace
}  // namespace tabrook

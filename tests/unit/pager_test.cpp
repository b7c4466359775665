// The pager's transactions: commit, rollback (also of spilled and appended pages), hot journals
// rolled back on open, foreign or torn journals set aside, sticky errors, and a crash at every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/storage/journal.h"
#include "engine/storage/pager.h"
#include "engine/value/engine_error.h"
#include "tests/support/fault_vfs.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

using testing::Fault;
using testing::FaultVfs;
using testing::TempDir;

// Goes through a plain stream rather than a Vfs, so it sees what is in the file and not what a
// pager holds in its cache. A file that can't be opened reads as an empty string, without an
// error.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file of `pages` pages, page n filled with the byte n.
std::string makeFile(const TempDir& dir, int pages) {
    std::string bytes;
    // The byte wraps at 256; the files here have at most 200 pages, so each page is told apart by
    // its fill.
    for (int n = 0; n < pages; ++n) bytes += std::string(kPageSize, static_cast<char>(n));
    const std::string path = dir.file("data.mdb");
    writeAll(path, bytes);
    return path;
}

// Recovery runs on the open file before the pager takes it over, so a journal left by an earlier
// pager is dealt with first. The note it returns is dropped; a test that needs it calls
// recoverHotJournal itself.
std::unique_ptr<Pager> openPager(Vfs& vfs, const std::string& path, size_t cache = 64) {
    auto file = vfs.open(path, OpenMode::ReadWrite);
    recoverHotJournal(vfs, path, *file);
    return std::make_unique<Pager>(vfs, path, std::move(file), false, cache);
}

// A transaction touching many pages: changes existing ones, adds new ones.
void bigTransaction(Pager& pager) {
    // On a 50-page file this changes the 20 odd pages 1 to 39 and appends pages 50 to 79, leaving
    // 80 pages. Throws before the commit finishes if a step fails, and doesn't roll back.
    pager.begin();
    for (uint32_t n = 1; n < 40; n += 2) pager.modify(n).fill(0xEE);
    for (int i = 0; i < 30; ++i) pager.modify(pager.appendPage()).fill(0xAB);
    // Page 3 was already filled with 0xEE above, so this is a second change to the same page
    // within one transaction.
    pager.modify(3)[17] = 0x42;
    pager.commit();
}

TEST(Pager, CommitKeepsChangesAndRetiresTheJournal) {
    TempDir dir;
    const std::string path = makeFile(dir, 50);
    {
        auto pager = openPager(posixVfs(), path);
        bigTransaction(*pager);
        // Checked while the pager is still open, so the commit itself must have retired the
        // journal, not the closing of the pager.
        EXPECT_FALSE(posixVfs().exists(journalPathFor(path)));
    }
    // A new pager starts with an empty cache, so the values below come from the file.
    auto pager = openPager(posixVfs(), path);
    EXPECT_EQ(pager->pageCount(), 80u);
    EXPECT_EQ((*pager->page(1))[0], 0xEE);
    EXPECT_EQ((*pager->page(2))[0], 2);
    EXPECT_EQ((*pager->page(3))[17], 0x42);
    EXPECT_EQ((*pager->page(79))[5], 0xAB);
}

TEST(Pager, RollbackRestoresEvenSpilledAndAppendedPages) {
    TempDir dir;
    const std::string path = makeFile(dir, 50);
    const std::string before = readAll(path);
    auto pager = openPager(posixVfs(), path, 16);  // small cache: most changed pages spill
    pager->begin();
    for (uint32_t n = 0; n < 50; ++n) pager->modify(n).fill(0x11);
    for (int i = 0; i < 20; ++i) pager->appendPage();
    pager->rollback();
    // The 20 appended pages had raised the count to 70.
    EXPECT_EQ(pager->pageCount(), 50u);
    EXPECT_EQ((*pager->page(7))[0], 7);
    EXPECT_EQ(readAll(path), before);
    EXPECT_FALSE(posixVfs().exists(journalPathFor(path)));
}

// Pages that left the cache give their buffers to later pages, except while a reader holds
// them: a held page keeps its bytes however many pages pass through the cache after it, and a
// page added to the file starts zeroed even in a reused buffer.
TEST(Pager, HeldPagesKeepTheirBytesAndNewPagesStartZeroed) {
    TempDir dir;
    const std::string path = makeFile(dir, 200);
    auto pager = openPager(posixVfs(), path, 16);
    // Holding this reference throughout the passes below is what keeps the buffer of page 5 from
    // being reused.
    const PageRef held = pager->page(5);
    for (int pass = 0; pass < 3; ++pass)
        for (uint32_t n = 0; n < 200; ++n) EXPECT_EQ((*pager->page(n))[kPageSize - 1], uint8_t(n));
    EXPECT_EQ(std::count(held->begin(), held->end(), 5), ptrdiff_t(kPageSize));
    pager->begin();
    for (int i = 0; i < 40; ++i) {
        const uint32_t added = pager->appendPage();
        EXPECT_EQ(std::count(pager->page(added)->begin(), pager->page(added)->end(), 0),
                  ptrdiff_t(kPageSize))
            << "page " << added;
        // Leaves non-zero bytes in the buffer, so a later append that reuses it without clearing
        // it would fail the count above.
        pager->modify(added).fill(0xC4);
    }
    pager->commit();
    EXPECT_EQ(pager->pageCount(), 240u);
    EXPECT_EQ((*pager->page(239))[0], 0xC4);
    EXPECT_EQ((*pager->page(199))[0], 199);
}

TEST(Pager, WritingNeedsATransactionAndCommitNeedsABegin) {
    TempDir dir;
    auto pager = openPager(posixVfs(), makeFile(dir, 4));
    // The unary plus turns each lambda into a plain function pointer; without it the three would
    // have different types and could not share one list.
    for (auto call : {+[](Pager& p) { p.modify(1); }, +[](Pager& p) { p.commit(); },
                      +[](Pager& p) { p.rollback(); }}) {
        try {
            call(*pager);
            FAIL() << "allowed without a transaction";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.number, 3034);
        }
    }
}

TEST(Pager, FailedWriteMakesTheDatabaseRefuseChangesUntilReopened) {
    TempDir dir;
    const std::string path = makeFile(dir, 50);
    const std::string before = readAll(path);
    {
        FaultVfs vfs;
        auto pager = openPager(vfs, path);
        // Armed after the open, so the fault hits the transaction.
        vfs.arm(Fault::DiskFull, vfs.steps() + 3);
        EXPECT_THROW(bigTransaction(*pager), EngineError);
        EXPECT_TRUE(pager->broken());
        try {
            pager->begin();
            FAIL() << "a broken pager began a transaction";
        } catch (const EngineError& e) {
            EXPECT_NE(e.text.find("reopen"), std::string::npos);
        }
    }
    auto pager = openPager(posixVfs(), path);
    // Compared before the next transaction changes the file: reopening alone must bring back the
    // old bytes.
    EXPECT_EQ(readAll(path), before);
    EXPECT_NO_THROW(bigTransaction(*pager));
}

TEST(Pager, JournalOfAnotherFileIsSetAsideNotApplied) {
    TempDir dir;
    const std::string path = makeFile(dir, 50);
    const std::string copy = dir.file("copy.mdb");
    {
        // Leave a hot journal behind: crash while committing.
        FaultVfs vfs;
        auto pager = openPager(vfs, path);
        vfs.arm(Fault::Crash, 25);
        EXPECT_THROW(bigTransaction(*pager), EngineError);
        EXPECT_TRUE(vfs.crashed()) << vfs.steps();
    }
    // Without a journal left behind the rest would prove nothing, so the test stops here. The
    // crash step has to fall while the journal exists.
    ASSERT_TRUE(posixVfs().exists(journalPathFor(path)));
    // Database and journal are copied byte for byte, and the original isn't reopened first, as
    // that would run recovery on its journal. Only the file they belong to differs.
    writeAll(copy, readAll(path));
    writeAll(journalPathFor(copy), readAll(journalPathFor(path)));
    const std::string copyBefore = readAll(copy);
    auto file = posixVfs().open(copy, OpenMode::ReadWrite);
    const std::string note = recoverHotJournal(posixVfs(), copy, *file);
    EXPECT_NE(note.find("another file"), std::string::npos) << note;
    EXPECT_EQ(readAll(copy), copyBefore);
    EXPECT_TRUE(posixVfs().exists(journalPathFor(copy) + ".set-aside"));
}

TEST(Pager, TornJournalHeaderIsSetAside) {
    TempDir dir;
    const std::string path = makeFile(dir, 10);
    const std::string before = readAll(path);
    writeAll(journalPathFor(path), std::string("TBRKJNL\x01", 8) + std::string(40, '\x07'));
    auto file = posixVfs().open(path, OpenMode::ReadWrite);
    EXPECT_NE(recoverHotJournal(posixVfs(), path, *file).find("torn"), std::string::npos);
    EXPECT_EQ(readAll(path), before);
}

// For n = 1, 2, ...: crash (or fail) at step n of a transaction, reopen, and find exactly the state
// before or after it; stop at the first n where no fault fired.
TEST(Pager, AnInterruptedTransactionLeavesTheStateBeforeOrAfter) {
    for (Fault fault : {Fault::Crash, Fault::FailWrite, Fault::ShortWrite, Fault::FailSync, Fault::DiskFull}) {
        TempDir dir;
        const std::string path = makeFile(dir, 50);
        const std::string before = readAll(path);
        std::string after;
        {
            // A fault-free run gives the expected end state. It needs its own folder because
            // makeFile always uses the same file name.
            TempDir other;
            const std::string reference = makeFile(other, 50);
            auto pager = openPager(posixVfs(), reference);
            bigTransaction(*pager);
            pager.reset();
            after = readAll(reference);
        }
        for (int n = 1;; ++n) {
            SCOPED_TRACE("fault " + std::to_string(int(fault)) + " at step " + std::to_string(n));
            writeAll(path, before);
            // A faulted round may leave a journal, which must not be applied to the fresh file. In
            // the first round there is none, so remove has to accept a missing file.
            posixVfs().remove(journalPathFor(path));
            bool fired = false;
            {
                FaultVfs vfs;
                // The transaction changes 50 pages with a cache of 16, so faults can also land on
                // writes made before the commit.
                auto pager = openPager(vfs, path, 16);
                vfs.arm(fault, n);
                // The error is swallowed because the file's contents after reopening decide the
                // result.
                try {
                    bigTransaction(*pager);
                } catch (const EngineError&) {
                }
                fired = vfs.fired();
            }
            auto reopened = openPager(posixVfs(), path);
            reopened.reset();
            const std::string now = readAll(path);
            // Either state is right, depending on whether the fault came before or after the
            // commit took effect; a mixture is not.
            EXPECT_TRUE(now == before || now == after);
            if (!fired) {
                EXPECT_EQ(now, after);
                break;
            }
            // Keeps the loop from running forever if the fault fires at every step.
            ASSERT_LT(n, 1000);
        }
    }
}

}  // namespace
}  // namespace tabrook

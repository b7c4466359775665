// The real file system's renames and folder flushes: a rename that may not replace refuses an
// existing name and leaves both files as they were; folders flush, a missing one is an error; a
// file opened read-only reads the same bytes however it is read (forward, back, across its end).
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "engine/storage/vfs.h"
#include "engine/value/engine_error.h"
#include "tests/support/error_of.h"
#include "tests/support/file_bytes.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

using testing::errorOf;

namespace fs = std::filesystem;

TEST(PosixVfs, RenameNoReplaceMovesOnlyToAFreeName) {
    testing::TempDir dir;
    Vfs& vfs = posixVfs();
    const std::string from = dir.file("from"), to = dir.file("to");
    testing::writeFileBytes(from, {1, 2, 3});
    testing::writeFileBytes(to, {9});
    EXPECT_EQ(errorOf([&] { vfs.renameNoReplace(from, to); }), 3204);
    EXPECT_EQ(testing::readFileBytes(from), (testing::Bytes{1, 2, 3}));
    EXPECT_EQ(testing::readFileBytes(to), (testing::Bytes{9}));

    fs::remove(to);
    vfs.renameNoReplace(from, to);
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(testing::readFileBytes(to), (testing::Bytes{1, 2, 3}));
    EXPECT_EQ(errorOf([&] { vfs.renameNoReplace(dir.file("missing"), dir.file("other")); }), 3040);
}

TEST(PosixVfs, FoldersFlushAndAMissingFolderIsAnError) {
    testing::TempDir dir;
    const std::string file = dir.file("a.mdb");
    EXPECT_EQ(errorOf([&] { posixVfs().syncFolder(folderOf(file)); }), 0);
    EXPECT_EQ(errorOf([&] { posixVfs().syncFolder(dir.file("no such folder")); }), 3040);
    EXPECT_EQ(folderOf("/a/b/c.mdb"), "/a/b");
    EXPECT_EQ(folderOf("/c.mdb"), "/");
    EXPECT_EQ(folderOf("c.mdb"), ".");
}

TEST(PosixVfs, AReadOnlyFileReadsTheSameBytesInAnyOrder) {
    testing::TempDir dir;
    const std::string path = dir.file("data");
    std::mt19937 rng(3);
    testing::Bytes bytes(300 * 1024 + 777);
    for (auto& b : bytes) b = uint8_t(rng());
    testing::writeFileBytes(path, bytes);
    std::unique_ptr<VfsFile> file = posixVfs().open(path, OpenMode::ReadOnly);
    ASSERT_TRUE(file->tryLock());
    struct Read {
        uint64_t offset;
        size_t n;
    };
    std::vector<Read> reads;
    for (uint64_t at = 0; at < 100 * 2048; at += 2048)
        reads.push_back({at, 2048});               // forward pages
    reads.push_back({4096, 2048});                 // back into what was read
    reads.push_back({131072 - 100, 300});          // across the end of a window
    reads.push_back({140000, 2048});               // a small gap forward
    reads.push_back({200000, 200 * 1024});         // larger than a window, cut by the file's end
    reads.push_back({bytes.size() - 1000, 2048});  // the file's end, read forward into it
    reads.push_back({bytes.size() - 10, 2048});
    reads.push_back({bytes.size(), 2048});  // nothing left
    reads.push_back({0, 1});
    for (int i = 0; i < 200; ++i)
        reads.push_back({rng() % (bytes.size() + 100), size_t(rng() % 5000 + 1)});
    for (const Read& read : reads) {
        SCOPED_TRACE("offset " + std::to_string(read.offset) + ", " + std::to_string(read.n) +
                     " bytes");
        std::vector<uint8_t> got(read.n, 0xEE);
        const size_t count = file->read(read.offset, got.data(), read.n);
        const size_t expected =
            read.offset >= bytes.size() ? 0 : std::min<size_t>(read.n, bytes.size() - read.offset);
        ASSERT_EQ(count, expected);
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + count, bytes.begin() + read.offset));
        EXPECT_TRUE(
            std::all_of(got.begin() + count, got.end(), [](uint8_t b) { return b == 0xEE; }));
    }
}

}  // namespace
}  // namespace tabrook

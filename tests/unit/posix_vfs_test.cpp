// The real file system's renames and folder flushes: a rename that may not replace refuses an
// existing name and leaves both files as they were; folders flush, a missing one is an error.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/storage/vfs.h"
#include "engine/value/engine_error.h"
#include "tests/support/file_bytes.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

namespace fs = std::filesystem;

int errorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const EngineError& e) {
        return e.number;
    }
    return 0;
}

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

}  // namespace
}  // namespace tabrook

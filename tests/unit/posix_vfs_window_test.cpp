// A file opened for writing reads ahead as a read-only one does: reads mixed with writes inside,
// across and past the read-ahead window, with the file grown and cut, always give the bytes last
// written (checked against a copy kept in memory).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/storage/vfs.h"
#include "tests/support/file_bytes.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

TEST(PosixVfsWindow, AWritableFileReadsWhatWasLastWritten) {
    testing::TempDir dir;
    const std::string path = dir.file("data");
    std::mt19937 rng(11);
    testing::Bytes model(300 * 1024);
    for (auto& b : model) b = uint8_t(rng());
    testing::writeFileBytes(path, model);
    std::unique_ptr<VfsFile> file = posixVfs().open(path, OpenMode::ReadWrite);
    ASSERT_TRUE(file->tryLock());

    auto check = [&](uint64_t offset, size_t n) {
        SCOPED_TRACE("read at " + std::to_string(offset) + ", " + std::to_string(n) + " bytes");
        std::vector<uint8_t> got(n, 0xEE);
        const size_t count = file->read(offset, got.data(), n);
        const size_t expected =
            offset >= model.size() ? 0 : std::min<size_t>(n, model.size() - offset);
        ASSERT_EQ(count, expected);
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + count, model.begin() + offset));
    };
    auto write = [&](uint64_t offset, size_t n) {
        std::vector<uint8_t> bytes(n);
        for (auto& b : bytes) b = uint8_t(rng());
        file->write(offset, bytes.data(), n);
        if (offset + n > model.size()) model.resize(offset + n, 0);
        std::copy(bytes.begin(), bytes.end(), model.begin() + offset);
    };

    // Forward pages fill a window; writes land inside it, straddle its ends, and miss it.
    for (uint64_t at = 0; at < 20 * 2048; at += 2048) check(at, 2048);
    write(4096, 2048);
    write(131072 - 1000, 3000);
    write(200000, 100);
    for (uint64_t at = 0; at < 80 * 2048; at += 2048) check(at, 2048);
    // A window cut short by the end of the file, then the file grown past it, and then cut.
    const uint64_t end = model.size();
    check(end - 4096, 2048);
    check(end - 2048, 2048);
    check(end, 2048);
    write(end, 2048);
    write(end + 10000, 2048);  // leaves a hole of zeros
    check(end, 2048);
    check(end + 8192, 4096);
    file->truncate(end - 1024);
    model.resize(end - 1024);
    check(end - 4096, 4096);
    // Then anything, anywhere.
    for (int i = 0; i < 400; ++i) {
        const uint64_t offset = rng() % (model.size() + 4096);
        const size_t n = rng() % 5000 + 1;
        if (rng() % 3 == 0)
            write(offset, n);
        else
            check(offset, n);
        if (::testing::Test::HasFatalFailure()) return;
    }
    for (uint64_t at = 0; at < model.size(); at += 2048) check(at, 2048);
}

}  // namespace
}  // namespace tabrook

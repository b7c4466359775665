// replaceFile: the target becomes a copy of the finished file, which is left alone; with a fault
// at any write or flush the target is the old file or the new one, and no temporary file is left.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/maint/replace_file.h"
#include "engine/value/engine_error.h"
#include "tests/support/fault_loop.h"
#include "tests/support/file_bytes.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

using testing::Bytes;
namespace fs = std::filesystem;

Bytes pattern(size_t n, uint8_t seed) {
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(seed + i * 7 + i / 251);
    return bytes;
}

TEST(ReplaceFile, TheTargetBecomesACopyOfTheFinishedFile) {
    testing::TempDir dir;
    const Bytes fresh = pattern(200000, 3);
    for (const bool targetExists : {true, false}) {
        SCOPED_TRACE(targetExists ? "over an existing target" : "no target yet");
        const std::string finished = dir.file("finished"), target = dir.file("target");
        testing::writeFileBytes(finished, fresh);
        fs::remove(target);
        if (targetExists) testing::writeFileBytes(target, pattern(5000, 9));
        replaceFile(posixVfs(), finished, target);
        EXPECT_EQ(testing::readFileBytes(target), fresh);
        EXPECT_EQ(testing::readFileBytes(finished), fresh);
        EXPECT_FALSE(fs::exists(target + ".replacing"));
    }
}

TEST(ReplaceFile, AStaleTemporaryFileIsNotOverwritten) {
    testing::TempDir dir;
    const std::string finished = dir.file("finished"), target = dir.file("target");
    testing::writeFileBytes(finished, pattern(100, 1));
    testing::writeFileBytes(target, pattern(100, 2));
    testing::writeFileBytes(target + ".replacing", pattern(10, 3));
    try {
        replaceFile(posixVfs(), finished, target);
        FAIL() << "no error";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.number, 3204);
    }
    EXPECT_EQ(testing::readFileBytes(target), pattern(100, 2));
    EXPECT_EQ(testing::readFileBytes(target + ".replacing"), pattern(10, 3));
}

TEST(ReplaceFile, AFaultAtAnyStepLeavesTheOldOrTheNewFile) {
    testing::TempDir dir;
    const Bytes old = pattern(3000, 5), fresh = pattern(300000, 8);
    const std::string finished = dir.file("finished");
    testing::writeFileBytes(finished, fresh);
    for (testing::Fault fault : {testing::Fault::FailWrite, testing::Fault::ShortWrite, testing::Fault::DiskFull,
                                 testing::Fault::FailSync}) {
        bool failed = false;
        testing::FaultLoop loop;
        loop.prepare = [&](const std::string& target) { testing::writeFileBytes(target, old); };
        loop.operation = [&](Vfs& vfs, const std::string& target) {
            failed = true;
            replaceFile(vfs, finished, target);
            failed = false;
        };
        loop.check = [&](const std::string& target, bool) {
            EXPECT_EQ(testing::readFileBytes(target), failed ? old : fresh);
            EXPECT_FALSE(fs::exists(target + ".replacing"));
            EXPECT_EQ(testing::readFileBytes(finished), fresh);
        };
        EXPECT_GT(testing::runFaultLoop(loop, fault, dir.file("target")), testing::minimumPositions(fault, 4));
    }
}

}  // namespace
}  // namespace tabrook

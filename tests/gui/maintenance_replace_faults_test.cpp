// Compress Database with its temporary file on another file system: the compacted copy is copied
// beside the database, flushed and renamed over it; a fault at any step of that leaves the
// database whole, the failure box shown, and no temporary file behind. An empty compacted file
// is left where it is, the database untouched.
#include <filesystem>

#include "maintenance/database_maintenance.h"
#include "tests/gui/maintenance_test_support.h"
#include "tests/gui/tbrk_fixture.h"
#include "tests/support/fault_loop.h"
#include "ui/message_box.h"

namespace tabrook::testing {
namespace {

namespace fs = std::filesystem;

// The temporary file's folder as another file system: rename(2) out of it is refused, so the copy
// is taken; and its files are written on the real file system, so the faults of the loop fall on
// the replacement beside the database (the engine's own tests run the fault loop over compaction).
class OtherFileSystemVfs final : public Vfs {
  public:
    OtherFileSystemVfs(Vfs& faulty, const std::string& folder)
        : faulty_(faulty), folder_(folder + "/") {}
    std::unique_ptr<VfsFile> open(const std::string& path, OpenMode mode) override {
        return on(path).open(path, mode);
    }
    bool exists(const std::string& path) override { return on(path).exists(path); }
    void remove(const std::string& path) override { on(path).remove(path); }
    void rename(const std::string& from, const std::string& to) override {
        refuseCrossing(from, to);
        on(from).rename(from, to);
    }
    void renameNoReplace(const std::string& from, const std::string& to) override {
        refuseCrossing(from, to);
        on(from).renameNoReplace(from, to);
    }
    void syncFolder(const std::string& folder) override { on(folder + "/").syncFolder(folder); }

  private:
    bool inFolder(const std::string& path) const { return path.rfind(folder_, 0) == 0; }
    Vfs& on(const std::string& path) const { return inFolder(path) ? posixVfs() : faulty_; }
    void refuseCrossing(const std::string& from, const std::string& to) const {
        if (inFolder(from) != inFolder(to))
            throw EngineError(3040, "renaming \"" + from + "\" failed: Invalid cross-device link");
    }
    Vfs& faulty_;
    std::string folder_;
};

class MaintenanceFaultTest : public TbrkTest {};

TEST_F(MaintenanceFaultTest, AFaultAtAnyStepOfTheReplacementLeavesTheDatabaseWhole) {
    REQUIRE_FIXTURES();
    TempDir otherVolume;
    const std::string temp = otherVolume.file("pelko1.tmp");
    const std::string path = dir.file("faults.mdb");
    const std::vector<std::string> rows = userRowsOf((fixturesDir() / "testV1997.mdb").string());
    script.answerEveryMessage(ui::mb::Yes);
    for (const Fault fault : {Fault::FailWrite, Fault::DiskFull, Fault::FailSync, Fault::Crash}) {
        bool sawFailure = false;
        FaultLoop loop;
        loop.prepare = [&](const std::string& at) {
            for (const std::string& leftover : {temp, at, at + ".replacing"}) fs::remove(leftover);
            fs::copy_file(fixturesDir() / "testV1997.mdb", at);
            fs::permissions(at, fs::perms::owner_write, fs::perm_options::add);
            openIntoAppState(at);
            script.clear();
        };
        loop.operation = [&](Vfs& vfs, const std::string&) {
            OtherFileSystemVfs crossing(vfs, otherVolume.path().string());
            CompressDatabaseCommand(*form, crossing, [&] { return temp; });
        };
        loop.check = [&](const std::string& at, bool completed) {
            std::vector<Prompt> boxes = script.messages();
            boxes.erase(boxes.begin());  // the confirmation
            if (completed) {
                EXPECT_TRUE(boxes.empty()) << boxes.front().text;
                EXPECT_TRUE(databaseIsOpen());
            } else {
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_NE(boxes[0].text.find("Problem compressing."), std::string::npos);
                EXPECT_FALSE(databaseIsOpen());
                sawFailure = true;
            }
            AppState.Db->Close();
            if (fault != Fault::Crash) {  // after a crash, what was being written may stay behind
                EXPECT_FALSE(fs::exists(at + ".replacing"));
                EXPECT_FALSE(fs::exists(temp));
            }
            EXPECT_EQ(problemsOf(at), std::vector<std::string>{});
            EXPECT_EQ(userRowsOf(at), rows);
        };
        const int positions = runFaultLoop(loop, fault, path);
        EXPECT_TRUE(sawFailure);
        EXPECT_GE(positions,
                  fault == Fault::FailSync ? 2 : 3);  // 64 KiB a write: two, then the flush
    }
    AppState.DbTitle.clear();
}

// A compaction that leaves an empty file: the size a file reports when it is read back.
class EmptyCopyVfs final : public Vfs {
  public:
    explicit EmptyCopyVfs(std::string emptied) : emptied_(std::move(emptied)) {}
    std::unique_ptr<VfsFile> open(const std::string& path, OpenMode mode) override {
        std::unique_ptr<VfsFile> file = posixVfs().open(path, mode);
        if (path != emptied_ || mode != OpenMode::ReadOnly) return file;
        struct Empty final : VfsFile {
            std::unique_ptr<VfsFile> real;
            uint64_t size() override { return 0; }
            size_t read(uint64_t, void*, size_t) override { return 0; }
            void write(uint64_t o, const void* b, size_t n) override { real->write(o, b, n); }
            void sync() override { real->sync(); }
            void truncate(uint64_t n) override { real->truncate(n); }
            bool tryLock() override { return real->tryLock(); }
            std::string identity() override { return real->identity(); }
        };
        auto empty = std::make_unique<Empty>();
        empty->real = std::move(file);
        return empty;
    }
    bool exists(const std::string& path) override { return posixVfs().exists(path); }
    void remove(const std::string& path) override { posixVfs().remove(path); }
    void rename(const std::string& from, const std::string& to) override {
        posixVfs().rename(from, to);
    }
    void renameNoReplace(const std::string& from, const std::string& to) override {
        posixVfs().renameNoReplace(from, to);
    }
    void syncFolder(const std::string& folder) override { posixVfs().syncFolder(folder); }

  private:
    std::string emptied_;
};

TEST_F(MaintenanceFaultTest, AnEmptyCompactedFileStaysWhereItIsAndTheDatabaseIsUntouched) {
    REQUIRE_FIXTURES();
    const std::string path = openFixture("testV1997.mdb");
    const std::string temp = dir.file("pelko1.tmp");
    const std::vector<std::string> rows = userRowsOf(*AppState.Db);
    AppState.Db->Close();
    const auto before = fs::last_write_time(path);
    const auto size = fs::file_size(path);
    openIntoAppState(path);
    script.answerMessage(ui::mb::Yes);
    EmptyCopyVfs vfs(temp);
    CompressDatabaseCommand(*form, vfs, [&] { return temp; });
    EXPECT_EQ(script.messages().size(), 1u);
    EXPECT_TRUE(fs::exists(temp));
    ASSERT_TRUE(databaseIsOpen());
    EXPECT_EQ(userRowsOf(*AppState.Db), rows);
    EXPECT_EQ(fs::last_write_time(path), before);
    EXPECT_EQ(fs::file_size(path), size);
}

}  // namespace
}  // namespace tabrook::testing

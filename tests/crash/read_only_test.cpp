// Read-only files and folders: writing to a database whose file, or whose folder (where its
// journal goes), cannot be written gives 3051 and changes nothing. Root ignores permission bits,
// so as root the file or folder is made immutable instead; the test skips where neither works.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "engine/dao/dao.h"
#include "tests/support/file_bytes.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

namespace fs = std::filesystem;

// Makes `path` unwritable for the life of the object: mode bits for a user, the immutable flag
// for root. `works()` is false when this file system allows neither.
class Unwritable {
  public:
    explicit Unwritable(std::string path) : path_(std::move(path)) {
        if (::geteuid() != 0) {
            mode_ = fs::status(path_).permissions();
            fs::permissions(
                path_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                fs::perm_options::remove);
            works_ = true;
            return;
        }
        works_ = setImmutable(true);
    }
    ~Unwritable() {
        if (!works_) return;
        if (mode_) {
            fs::permissions(path_, *mode_);
        } else {
            setImmutable(false);
        }
    }
    bool works() const { return works_; }

  private:
    bool setImmutable(bool on) {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    std::string path_;
    std::optional<fs::perms> mode_;
    bool works_ = false;
};

// The error number of opening `path` for writing and creating a table in it (0 when it worked).
int writeError(const std::string& path) {
    try {
        Database db = DBEngine::instance().OpenDatabase(path, true, false);
        TableDef def = db.CreateTableDef("Added");
        def.Fields().Append(def.CreateField("N", static_cast<int>(DataType::Long)));
        db.TableDefs().Append(def);
        db.Close();
        return 0;
    } catch (const EngineError& e) {
        return e.number;
    }
}

TEST(ReadOnly, AnUnwritableFileOrFolderGives3051AndNothingChanges) {
    REQUIRE_FIXTURES();
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "read-only folder" : "read-only file");
        testing::TempDir dir;
        const std::string path = testing::copyFixture(dir, "testV1997.mdb");
        const testing::Bytes before = testing::readFileBytes(path);
        {
            Unwritable guard(folder ? dir.path().string() : path);
            if (!guard.works())
                GTEST_SKIP() << "this file system cannot make a file or folder unwritable for root";
            EXPECT_EQ(writeError(path), err::CannotOpenForWriting);
            // Reading still works.
            Database db = DBEngine::instance().OpenDatabase(path, true, true);
            EXPECT_EQ(db.OpenRecordset("Table1", dbOpenSnapshot).RecordCount(), 2);
            db.Close();
        }
        EXPECT_EQ(testing::readFileBytes(path), before);
        EXPECT_FALSE(fs::exists(path + "-journal"));
        EXPECT_EQ(writeError(path), 0) << "writable again, the file takes the table";
    }
}

}  // namespace
}  // namespace tabrook

// The temporary files of the row sort, the held rows and the index build go to $TMPDIR: they are
// made there (and gone from the folder at once), and a TMPDIR naming a missing folder is a clean
// engine error, not a crash or a file somewhere else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/sql/row_store.h"
#include "engine/sql/spill_sort.h"
#include "engine/storage/index_sort.h"
#include "engine/value/engine_error.h"
#include "tests/support/fixture_files.h"
#include "tests/support/tmpdir_scope.h"

namespace tabrook {
namespace {

namespace fs = std::filesystem;

using testing::TmpdirScope;

// How many of this process's open files are removed files of `folder`.
int openRemovedFilesIn(const fs::path& folder) {
    int count = 0;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = fs::read_symlink(fd.path(), error).string();
        if (!error && target.starts_with(folder.string() + "/") && target.ends_with(" (deleted)"))
            ++count;
    }
    return count;
}

struct Spiller {
    const char* name;
    // Fills a store small enough to spill, then calls `spilled` while its files are open.
    std::function<void(const std::function<void()>& spilled)> run;
};

const Spiller kSpillers[] = {
    {"row sort",
     [](const std::function<void()>& spilled) {
         sql::SpillingSorter sorter(
             [](const sql::Row& a, const sql::Row& b) { return a[0].asLong() < b[0].asLong(); },
             1000);
         for (int i = 0; i < 200; ++i)
             sorter.add({Value::longInt(200 - i), Value::text(std::string(50, 'x'))},
                        RowId::fromPointer(uint32_t(i)));
         EXPECT_GT(sorter.spilledRuns(), 0u);
         spilled();
         int expected = 1;
         sorter.drain([&](sql::Row& row, RowId) {
             EXPECT_EQ(row[0].asLong(), expected++);
             return true;
         });
         EXPECT_EQ(expected, 201);
     }},
    {"held rows",
     [](const std::function<void()>& spilled) {
         sql::RowStore store(1000);
         for (int i = 0; i < 200; ++i)
             store.push_back({Value::longInt(i), Value::text(std::string(50, 'x'))});
         EXPECT_TRUE(store.spilled());
         spilled();
         EXPECT_EQ(store.at(3)[0], Value::longInt(3));
         EXPECT_EQ(store.at(199)[0], Value::longInt(199));
     }},
    {"index build",
     [](const std::function<void()>& spilled) {
         IndexEntrySorter sorter(4096);
         std::vector<uint8_t> entry(40);
         for (int i = 0; i < 1000; ++i) {
             entry[0] = uint8_t(255 - i % 256);
             sorter.add(entry, false);
         }
         EXPECT_GT(sorter.runsWritten(), 0u);
         spilled();
         size_t seen = 0;
         int last = -1;
         sorter.forEach([&](std::span<const uint8_t> e, bool) {
             EXPECT_GE(int(e[0]), last);
             last = e[0];
             ++seen;
         });
         EXPECT_EQ(seen, 1000u);
     }},
};

TEST(TemporaryFolder, SpilledFilesAreMadeInTmpdirAndLeaveNothingThere) {
    testing::TempDir folder;
    const TmpdirScope scope(folder.path().string());
    for (const Spiller& spiller : kSpillers) {
        SCOPED_TRACE(spiller.name);
        spiller.run([&] {
            EXPECT_GT(openRemovedFilesIn(folder.path()), 0);
            EXPECT_TRUE(fs::is_empty(folder.path()));
        });
        EXPECT_EQ(openRemovedFilesIn(folder.path()), 0);
    }
}

TEST(TemporaryFolder, ATmpdirThatDoesNotExistIsAnEngineError) {
    testing::TempDir parent;
    const std::string missing = (parent.path() / "missing").string();
    const TmpdirScope scope(missing);
    for (const Spiller& spiller : kSpillers) {
        SCOPED_TRACE(spiller.name);
        try {
            spiller.run([] {});
            FAIL() << "no error";
        } catch (const EngineError& e) {
            if (std::string(spiller.name) == "index build") {
                EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
            } else {
                EXPECT_EQ(e.number, 3183);
                EXPECT_NE(std::string(e.what()).find("temporary file"), std::string::npos);
            }
        }
        EXPECT_FALSE(fs::exists(missing));
    }
}

}  // namespace
}  // namespace tabrook

// Test helpers for the real sample files: a private copy of a fixture in a temporary folder
// (the originals are never touched), and a skip with a clear message when they are absent.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tabrook::testing {

// The folder of the real sample files, or an empty path when it is absent.
std::filesystem::path fixturesDir();
// Names of every fixture file (sorted); empty when the folder is absent.
std::vector<std::string> fixtureNames();

// A fresh temporary folder, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Copies fixture `name` into `dir` (writable) and returns the copy's path.
std::string copyFixture(const TempDir& dir, const std::string& name);

}  // namespace tabrook::testing

// Skips the current test when the sample files are not there.
#define REQUIRE_FIXTURES()                                                                     \
    do {                                                                                       \
        if (::tabrook::testing::fixturesDir().empty())                                         \
            GTEST_SKIP() << "the sample files (../shared/fixtures/jet3) are not present";      \
    } while (0)

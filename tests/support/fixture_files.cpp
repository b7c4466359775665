// Fixture copies and temporary folders for tests.
#include "tests/support/fixture_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace fs = std::filesystem;

namespace tabrook::testing {

fs::path fixturesDir() {
    fs::path dir(TABROOK_FIXTURES_DIR);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return {};
    return fs::canonical(dir, ec);
}

std::vector<std::string> fixtureNames() {
    std::vector<std::string> names;
    fs::path dir = fixturesDir();
    if (dir.empty()) return names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".mdb") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() /
            ("tabrook-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string copyFixture(const TempDir& dir, const std::string& name) {
    fs::path source = fixturesDir() / name;
    fs::path target = dir.path() / name;
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    return target.string();
}

}  // namespace tabrook::testing

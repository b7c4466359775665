// Fixture copies and temporary folders for tests.
#include "tests/support/fixture_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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

// A new folder of its own each time (mkdtemp), so that nothing a killed test left behind, such as
// a file the read-only test made immutable, is ever met again.
TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tabrook-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder in " +
                                 fs::temp_directory_path().string());
    path_ = pattern;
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

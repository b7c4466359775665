// An Update through the viewer on copies of real files, read back by an independent reader
// (mdb-export -b hex): the edited box's field changes, every other field of every record stays
// byte for byte as it was, long Memos and binary data included.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

#include "tests/gui/records_fixture.h"

namespace tabrook::testing {
namespace {

bool haveMdbExport() {
    return std::system("command -v mdb-export >/dev/null 2>&1") == 0;
}

std::vector<std::string> exportLines(const std::string& path, const std::string& table) {
    const std::string command =
        "mdb-export -b hex -D '%Y-%m-%d %H:%M:%S' -T '%Y-%m-%d %H:%M:%S' '" + path + "' '" + table +
        "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    char buffer[65536];
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        output.append(buffer, n);
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct IdentityCase {
    std::string fixture;
    std::string table;
    int field;  // the box edited on the first record
    std::string typed;
    std::string exported;  // how mdb-export shows the new value
};

class RecordsFixtureIdentityTest : public RecViewTest,
                                   public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(RecordsFixtureIdentityTest, AnUpdateOfOneBoxLeavesEveryOtherFieldByteIdentical) {
    REQUIRE_FIXTURES();
    if (!haveMdbExport()) GTEST_SKIP() << "mdbtools (mdb-export) is not installed";
    const IdentityCase& c = GetParam();
    const std::string original = copyFixture(dir, c.fixture);
    const std::string path = dir.file("edited.mdb");
    std::filesystem::copy_file(original, path);
    const std::vector<std::string> before = exportLines(original, c.table);
    ASSERT_GE(before.size(), 2u) << "the table has no records";
    openFile(path);
    script.answerEveryMessage(1);  // the table list's boxes for types without a display name
    view(c.table, -1, [&](RecView& v) {
        retype(*v.tValue[c.field], c.typed);
        v.Update_Btn.button()->click();
    });
    for (const auto& box : script.messages())
        EXPECT_EQ(box.text.find("Please note"), std::string::npos) << box.text;
    form->Close_Op.action()->trigger();
    const std::vector<std::string> after = exportLines(path, c.table);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0], before[0]);
    // The first record's line with the edited cell replaced; every other line unchanged.
    std::string expected = before[1];
    std::vector<size_t> commas;
    bool quoted = false;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == '"') quoted = !quoted;
        if (expected[i] == ',' && !quoted) commas.push_back(i);
    }
    ASSERT_LT(static_cast<size_t>(c.field), commas.size() + 1);
    const size_t begin = c.field == 0 ? 0 : commas[c.field - 1] + 1;
    const size_t end =
        static_cast<size_t>(c.field) < commas.size() ? commas[c.field] : expected.size();
    expected.replace(begin, end - begin, c.exported);
    EXPECT_EQ(after[1], expected);
    for (size_t i = 2; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]) << "line " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RecordsFixtureIdentityTest,
    ::testing::Values(IdentityCase{"testV1997.mdb", "Table1", 1, "changed", "\"changed\""},
                      IdentityCase{"testV1997.mdb", "Table1", 3, "17.5", "18"},
                      IdentityCase{"test2V1997.mdb", "MSP_PROJECTS", 1, "renamed", "\"renamed\""}));

}  // namespace
}  // namespace tabrook::testing

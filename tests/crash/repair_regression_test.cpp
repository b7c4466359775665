// Damage that once made repair fail, throw or leave an inconsistent file, found by the damage
// sweep: each case flips one bit of a sample file; repair must succeed, say what it changed and
// leave a file that checks clean and reads fully, or refuse with 3049 and change nothing.
#include <gtest/gtest.h>

#include "engine/maint/check_database.h"
#include "engine/maint/repair_database.h"
#include "engine/value/engine_error.h"
#include "tests/support/file_bytes.h"
#include "tests/support/fixture_files.h"
#include "tests/support/read_all.h"

namespace tabrook {
namespace {

struct FlipCase {
    const char* fixture;
    uint32_t page;
    uint32_t bit;            // within the page
    const char* reportPart;  // a part of one of repair's report lines, or of its refusal
    bool refused = false;    // repair must refuse with 3049 and leave the file as it was
};

const FlipCase kCases[] = {
    // The Type of MSysQueries' catalog row: the row must not replace the new file's own.
    {"testV1997.mdb", 18, 13118, "has the place of a table"},
    // A column name turned into one a new table refuses ("d`ta10").
    {"overflowTestV1997.mdb", 29, 2040, "was renamed"},
    // An index naming a column the table does not have (an uncaught std::out_of_range before).
    {"indexTestV1997.mdb", 41, 839, "which the table does not have", true},
};

TEST(RepairRegression, OneFlippedBitIsRepairedIntoACleanFile) {
    REQUIRE_FIXTURES();
    for (const FlipCase& c : kCases) {
        SCOPED_TRACE(std::string(c.fixture) + " page " + std::to_string(c.page) + " bit " +
                     std::to_string(c.bit));
        testing::TempDir dir;
        const std::string path = testing::copyFixture(dir, c.fixture);
        testing::Bytes bytes = testing::readFileBytes(path);
        bytes.at(c.page * 2048 + c.bit / 8) ^= static_cast<uint8_t>(1u << (c.bit % 8));
        testing::writeFileBytes(path, bytes);

        if (c.refused) {
            try {
                repairDatabase(posixVfs(), path);
                ADD_FAILURE() << "repair did not refuse";
            } catch (const EngineError& e) {
                EXPECT_EQ(e.number, err::DamagedFile) << e.text;
                EXPECT_NE(e.text.find(c.reportPart), std::string::npos) << e.text;
            }
            EXPECT_EQ(testing::readFileBytes(path), bytes) << "a refused repair changed the file";
            continue;
        }
        const RepairReport report = repairDatabase(posixVfs(), path);
        bool said = false;
        for (const std::string& line : report.lines())
            said |= line.find(c.reportPart) != std::string::npos;
        EXPECT_TRUE(said) << "the report does not say \"" << c.reportPart << "\"";
        const std::vector<std::string> problems = checkDatabase(posixVfs(), path);
        EXPECT_TRUE(problems.empty()) << problems.front();
        const testing::FileContent content = testing::readAll(path);
        ASSERT_EQ(content.error, 0) << content.text;
        for (const auto& [name, table] : content.tables)
            EXPECT_EQ(table.error, 0) << name << ": " << table.text;
    }
}

}  // namespace
}  // namespace tabrook

// Damage that once made repair fail, throw or leave an inconsistent file, found by the damage
// sweep: each case flips one bit of a sample file or zeroes one page; repair must succeed, say
// what it changed and leave a file that checks clean and reads fully, or refuse with 3049 and
// change nothing.
#include <gtest/gtest.h>

#include "engine/maint/check_database.h"
#include "engine/maint/repair_database.h"
#include "engine/storage/catalog_rows.h"
#include "engine/storage/jet_file.h"
#include "engine/storage/relationships.h"
#include "engine/storage/table_scan.h"
#include "engine/value/engine_error.h"
#include "tests/support/file_bytes.h"
#include "tests/support/fixture_files.h"
#include "tests/support/read_all.h"

namespace tabrook {
namespace {

constexpr int kZeroed = -1;

struct DamageCase {
    const char* fixture;
    uint32_t page;
    int bit;                           // within the page; kZeroed: the whole page zeroed
    const char* reportPart;            // a part of one of repair's report lines, or of its refusal
    bool refused = false;              // repair must refuse with 3049 and leave the file as it was
    const char* unenforced = nullptr;  // a relationship the repaired file keeps, not enforced
};

const DamageCase kCases[] = {
    // The Type of MSysQueries' catalog row: the row must not replace the new file's own.
    {"testV1997.mdb", 18, 13118, "has the place of a table"},
    // A column name turned into one a new table refuses ("d`ta10").
    {"overflowTestV1997.mdb", 29, 2040, "was renamed"},
    // An index naming a column the table does not have (an uncaught std::out_of_range before).
    {"indexTestV1997.mdb", 41, 839, "which the table does not have", true},
    // The rows an enforced relationship points to were on the page: the foreign rows stay, the
    // relationship is kept without enforcement.
    {"indexTestV1997.mdb", 22, kZeroed, "\"Table2Table1\" (a row of table \"Table1\" has 0", false,
     "Table2Table1"},
    {"indexTestV1997.mdb", 26, kZeroed, "is no longer enforced; every row was kept", false,
     "Table3Table1"},
    // MSysRelationships rows copied with a table name and a field name emptied.
    {"indexTestV1997.mdb", 5, 2020, "table \"\" does not exist) was dropped"},
    {"indexTestV1997.mdb", 5, 2099, "field \"\" does not exist) was dropped"},
};

bool enforcedRelationshipNamed(const std::string& path, const std::string& name, bool& enforced) {
    std::unique_ptr<JetFile> file = JetFile::open(posixVfs(), path, true);
    for (const Relationship& r : readRelationships(*file))
        if (r.name == name) {
            enforced = r.enforced();
            return true;
        }
    return false;
}

TEST(RepairRegression, OneDamagedSpotIsRepairedIntoACleanFileOrRefused) {
    REQUIRE_FIXTURES();
    for (const DamageCase& c : kCases) {
        SCOPED_TRACE(std::string(c.fixture) + " page " + std::to_string(c.page) +
                     (c.bit == kZeroed ? " zeroed" : " bit " + std::to_string(c.bit)));
        testing::TempDir dir;
        const std::string path = testing::copyFixture(dir, c.fixture);
        testing::Bytes bytes = testing::readFileBytes(path);
        if (c.bit == kZeroed)
            std::fill_n(bytes.begin() + c.page * 2048, 2048, uint8_t(0));
        else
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
        std::string lines;
        for (const std::string& line : report.lines()) {
            said |= line.find(c.reportPart) != std::string::npos;
            lines += "\n  " + line;
        }
        EXPECT_TRUE(said) << "the report does not say \"" << c.reportPart << "\":" << lines;
        const std::vector<std::string> problems = checkDatabase(posixVfs(), path);
        EXPECT_TRUE(problems.empty()) << problems.front();
        const testing::FileContent content = testing::readAll(path);
        ASSERT_EQ(content.error, 0) << content.text;
        for (const auto& [name, table] : content.tables)
            EXPECT_EQ(table.error, 0) << name << ": " << table.text;
        if (c.unenforced) {
            bool enforced = true;
            EXPECT_TRUE(enforcedRelationshipNamed(path, c.unenforced, enforced))
                << c.unenforced << " was not kept";
            EXPECT_FALSE(enforced) << c.unenforced << " is still enforced";
        }
    }
}

// A relationship broken by lost rows whose name does not read (Null) cannot be found by name: its
// rows are removed, and the repaired file checks clean.
TEST(RepairRegression, ABrokenRelationshipWithoutANameLosesItsRows) {
    REQUIRE_FIXTURES();
    testing::TempDir dir;
    const std::string path = testing::copyFixture(dir, "indexTestV1997.mdb");
    testing::Bytes bytes = testing::readFileBytes(path);
    std::fill_n(bytes.begin() + 22 * 2048, 2048, uint8_t(0));  // Table2's rows
    testing::writeFileBytes(path, bytes);
    {
        std::unique_ptr<JetFile> file = JetFile::open(posixVfs(), path, false);
        const uint32_t page = engineTablePage(*file, "MSysRelationships");
        const TableDefinition& def = file->tableDefinition(page, "MSysRelationships");
        size_t nameAt = 0;
        while (def.columns.at(nameAt).name != "szRelationship") ++nameAt;
        file->change([&] {
            TableStore& store = file->catalogStore(page, "MSysRelationships");
            for (RowId id : listTableRows(file->pager(), def)) {
                std::vector<Value> row = store.read(id);
                if (row[nameAt] == Value::text("Table2Table1")) {
                    row[nameAt] = Value();
                    store.update(id, std::move(row));
                }
            }
        });
    }
    const RepairReport report = repairDatabase(posixVfs(), path);
    bool said = false;
    for (const std::string& line : report.lines())
        said |= line.find("the rows of relationship \"\" (a row of table \"Table1\"") !=
                std::string::npos;
    EXPECT_TRUE(said);
    const std::vector<std::string> problems = checkDatabase(posixVfs(), path);
    EXPECT_TRUE(problems.empty()) << problems.front();
    bool enforced = true;
    EXPECT_TRUE(enforcedRelationshipNamed(path, "Table3Table1", enforced));
    EXPECT_TRUE(enforced) << "a sound relationship lost its enforcement";
}

}  // namespace
}  // namespace tabrook

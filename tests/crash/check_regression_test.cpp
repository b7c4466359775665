// Damage that once crashed check, found by the file fuzzer, rebuilt on a file of ours: check must
// report it as a problem of the file.
#include <gtest/gtest.h>

#include "engine/dao/dao.h"
#include "engine/maint/check_database.h"
#include "engine/storage/jet_file.h"
#include "engine/storage/page_space.h"
#include "engine/storage/table_definition_writer.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

// Makes a sound database with one indexed table, rewrites the table's definition so that the index
// starts at page 0, and expects checkDatabase to name that page. The database must be closed
// before the file is opened at page level, hence the two blocks.
TEST(CheckRegression, AnIndexTreeStartingAtPageZeroIsAProblemNotACrash) {
    testing::TempDir dir;
    const std::string path = dir.file("root0.mdb");
    {
        Database db = DBEngine::instance().CreateDatabase(path);
        db.Execute("CREATE TABLE T (Id LONG CONSTRAINT PrimaryKey PRIMARY KEY)");
        db.Execute("INSERT INTO T VALUES (1)");
        db.Close();
    }
    {
        auto file = JetFile::open(posixVfs(), path, false);
        // Zero stands for not found, and the assertion below stops the test in that case.
        uint32_t tdef = 0;
        for (const CatalogEntry& entry : file->catalog())
            if (entry.isTable() && entry.name == "T") tdef = entry.tdefPage();
        ASSERT_NE(tdef, 0u);
        TableDefinition def = file->tableDefinition(tdef, "T");
        ASSERT_FALSE(def.realIndexes.empty());
        // The only field altered; the rest of the definition is written back as it was read.
        def.realIndexes[0].rootPage = 0;
        file->change([&] {
            writeTableDefinition(
                file->pager(), def, file->codePage(), [&] { return file->space().allocatePage(); },
                [&](uint32_t page) { file->space().freePage(page); });
        });
    }
    const std::vector<std::string> problems = checkDatabase(posixVfs(), path);
    bool named = false;
    // One matching line is enough, wherever it stands among the problems.
    for (const std::string& line : problems) named |= line.find("page 0") != std::string::npos;
    // front() is called only when there is a problem to show.
    EXPECT_TRUE(named) << (problems.empty() ? std::string("no problem found") : problems.front());
}

}  // namespace
}  // namespace tabrook

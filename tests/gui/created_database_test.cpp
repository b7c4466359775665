// The table browser on databases the engine creates: no user tables at all, a Binary field
// (code 9, no display name), names outside ASCII, and many tables in the engine's order.
#include <gtest/gtest.h>

#include "engine/dao/dao.h"
#include "shell/table_browser.h"
#include "tests/gui/gui_helpers.h"
#include "tests/gui/tbrk_fixture.h"

namespace tabrook::testing {
namespace {

// Builds databases through the engine, closes them, opens them in the main window and compares the
// lists there with what was created. List1 shows the user tables and carries each one's position
// in TableDefs as its ItemData. A click on a table fills List2 with its fields and Grid1 with its
// indexes. Expected message boxes get their answers queued before that click.
TEST_F(TbrkTest, ADatabaseWithOnlySystemTablesGivesAnEmptyTableList) {
    const std::string path = dir.file("empty.mdb");
    DBEngine::instance().CreateDatabase(path).Close();
    openFile(path);
    EXPECT_TRUE(script.messages().empty());
    EXPECT_EQ(AppState.DbTitle, "empty.mdb");
    EXPECT_EQ(form->List1.ListCount(), 0);
    EXPECT_GT(AppState.Db->TableDefs().Count(), 0);  // the engine's own tables are there
    EXPECT_TRUE(form->Close_Op.Enabled());
}

TEST_F(TbrkTest, BinaryFieldsGetTheBoxOncePerFieldAndNamesKeepTheirLetters) {
    const std::string path = dir.file("made.mdb");
    {
        // The database is closed and its handle gone at the end of this block, before the window
        // opens the same file.
        Database db = DBEngine::instance().CreateDatabase(path);
        TableDef table = db.CreateTableDef("Bestellübersicht");
        table.Fields().Append(table.CreateField("Größe", 10, 30));
        table.Fields().Append(table.CreateField("Blob1", 9, 10));
        table.Fields().Append(table.CreateField("Blob2", 9, 20));
        db.TableDefs().Append(table);
        db.Close();
    }
    openFile(path);
    ASSERT_EQ(form->List1.ListCount(), 1);
    EXPECT_EQ(form->List1.List(0), "Bestellübersicht");
    // One answer for each of the two Binary fields, since the box comes up once per field while
    // the click fills List2.
    script.answerMessage(1);
    script.answerMessage(1);
    clickTable("Bestellübersicht");
    EXPECT_EQ(AppState.TableName, "Bestellübersicht");
    ASSERT_EQ(form->List2.ListCount(), 3);
    EXPECT_EQ(form->List2.List(0), "Größe\tText\t30\t2");
    // Only the first seven characters count: the five of the name and two tabs with nothing
    // between them, where the type name would stand.
    EXPECT_EQ(form->List2.List(1).substr(0, 7), "Blob1\t\t");
    EXPECT_EQ(form->List2.List(2).substr(0, 7), "Blob2\t\t");
    const auto boxes = script.messages();
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.text, "Invalid Field Type passed!");
        EXPECT_EQ(box.style, 16);
    }
    EXPECT_EQ(form->Grid1.Rows(), 1);  // no indexes
}

TEST_F(TbrkTest, ManyTablesListInTheEnginesOrderWithTheirPositions) {
    const std::string path = dir.file("many.mdb");
    {
        Database db = DBEngine::instance().CreateDatabase(path);
        // The names are in no alphabetical order and mix upper and lower case, so a list sorted on
        // its own could differ from the engine's.
        for (const char* name : {"zeta", "Alpha", "mid", "Beta"}) {
            TableDef table = db.CreateTableDef(name);
            table.Fields().Append(table.CreateField("id", 4, 4));
            db.TableDefs().Append(table);
        }
        db.Close();
    }
    openFile(path);
    const TableDefs defs = AppState.Db->TableDefs();
    std::vector<std::string> engineOrder;
    // System tables are left out but still take up positions, so i here can run ahead of the index
    // in engineOrder. That is why the ItemData is checked as well as the text.
    for (int i = 0; i < defs.Count(); ++i)
        if (!defs[i].IsSystem()) engineOrder.push_back(defs[i].Name());
    ASSERT_EQ(form->List1.ListCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(form->List1.List(i), engineOrder[i]);
        EXPECT_EQ(defs[form->List1.ItemData(i)].Name(), engineOrder[i]);
    }
}

}  // namespace
}  // namespace tabrook::testing

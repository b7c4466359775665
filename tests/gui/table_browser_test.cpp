// The table browser on copies of the sample files: user tables with their positions as item
// data, field lines with tabs, the index grid's heads-row rule and colours, FieldTypeName.
#include "shell/table_browser.h"

#include "engine/dao/dao.h"
#include "tests/gui/gui_helpers.h"
#include "tests/gui/tbrk_fixture.h"
#include "ui/colors.h"

namespace tabrook::testing {
namespace {

// Opens copies of sample files in the real window, clicks tables and fields, and compares the
// lists and the grid with fixed rows or with what the engine reports through AppState.Db. A click
// on a table sets AppState.TableName, then refills the field list and the index grid. Tests that
// expect a message box queue its answer before the click, because the box comes up while the list
// is being filled.
TEST(FieldTypeNameTest, DisplayNamesByCode) {
    const std::pair<int16_t, const char*> names[] = {
        {1, "True/False"}, {2, "Byte"},      {3, "Integer"},   {4, "Long Integer"},
        {5, "Currency"},   {6, "Single"},    {7, "Double"},    {8, "Date/Time"},
        {10, "Text"},      {11, "Long Binary"}, {12, "Memo"},
    };
    ScriptedPrompter script;
    ui::PrompterScope scope(script);
    for (auto [code, name] : names) EXPECT_EQ(FieldTypeName(code), name);
    // No known code may raise a box.
    EXPECT_TRUE(script.prompts().empty());
    // Zero, a negative code, and codes that have no name between or after the named ones.
    for (int16_t code : {0, 9, 13, 15, -1}) {
        // Drops the recorded prompts so that the count below starts from zero for each code.
        script.clear();
        script.answerMessage(1);
        EXPECT_EQ(FieldTypeName(code), "") << code;
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_EQ(script.messages()[0].text, "Invalid Field Type passed!");
        EXPECT_EQ(script.messages()[0].style, 16);
        EXPECT_EQ(script.messages()[0].title, "Tabrook");
    }
}

TEST_F(TbrkTest, TableListSkipsSystemTablesAndKeepsEachTablesPosition) {
    REQUIRE_FIXTURES();
    // The files are opened one after another in the same window, so each list must fully replace
    // the one before.
    for (const char* name : {"testV1997.mdb", "indexTestV1997.mdb", "testIndexCodesV1997.mdb"}) {
        SCOPED_TRACE(name);
        openFixture(name);
        const TableDefs defs = AppState.Db->TableDefs();
        std::vector<std::string> expected;
        for (int i = 0; i < defs.Count(); ++i)
            if (!defs[i].IsSystem()) expected.push_back(defs[i].Name());
        // Must hold before the loop below, which indexes expected by list row.
        ASSERT_EQ(form->List1.ListCount(), static_cast<int>(expected.size()));
        ASSERT_LT(form->List1.ListCount(), defs.Count());  // system tables were there and skipped
        for (int i = 0; i < form->List1.ListCount(); ++i) {
            EXPECT_EQ(form->List1.List(i), expected[i]);
            // The item data leads back to the table's position among all tables, system tables
            // included.
            EXPECT_EQ(defs[form->List1.ItemData(i)].Name(), form->List1.List(i));
        }
        // Filling the list selects nothing.
        EXPECT_EQ(form->List1.ListIndex(), -1);
    }
    // Table1 of indexTestV1997 comes after seven system tables.
    EXPECT_EQ(form->List1.List(0), "Table1");
}

TEST_F(TbrkTest, ItemDataNotListPositionLocatesTheTable) {
    REQUIRE_FIXTURES();
    openFixture("indexTestV1997.mdb");
    ASSERT_EQ(form->List1.List(0), "Table1");
    // Seven system tables take positions 0 to 6, so list row 0 stands for position 7. Using the
    // row as the position would show the fields of a system table.
    EXPECT_EQ(form->List1.ItemData(0), 7);  // MSysAccessObjects ... MSysRelationships come first
    clickTable("Table2");
    EXPECT_EQ(AppState.TableName, "Table2");
    const Fields fields = AppState.Db->TableDefs()["Table2"].Fields();
    ASSERT_EQ(form->List2.ListCount(), fields.Count());
    // The text before the first tab is the field's name.
    EXPECT_EQ(form->List2.List(0).substr(0, form->List2.List(0).find('\t')), fields[0].Name());
}

TEST_F(TbrkTest, FieldLinesAreNameTypeSizeAndAttributesBetweenTabs) {
    REQUIRE_FIXTURES();
    openFixture("testV1997.mdb");
    clickTable("Table1");
    // Each line is name, type, size and attributes. Field A, a Text of size 50 with attributes 2,
    // gives "A", "Text", "50" and "2" with a tab between each.
    const std::vector<std::string> expected = {
        "A\tText\t50\t2",           "B\tText\t100\t2",     "C\tByte\t1\t1",
        "D\tInteger\t2\t1",         "E\tLong Integer\t4\t1", "F\tDouble\t8\t1",
        "G\tDate/Time\t8\t1",       "H\tCurrency\t8\t1",   "I\tTrue/False\t1\t1",
    };
    ASSERT_EQ(form->List2.ListCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(form->List2.List(i), expected[i]);
    EXPECT_TRUE(script.messages().empty());
    clickTable("Table3");  // an auto-increment Long reads 17
    ASSERT_EQ(form->List2.ListCount(), 2);
    // 17 is the 1 of the ordinary Long field E above plus 16 for auto-increment.
    EXPECT_EQ(form->List2.List(0), "a\tLong Integer\t4\t17");
    EXPECT_EQ(form->List2.List(1), "b\tText\t50\t2");
}

TEST_F(TbrkTest, AFieldWithoutADisplayNameGetsTheBoxAndAnEmptyTypeColumn) {
    REQUIRE_FIXTURES();
    openFixture("testV1997.mdb");
    // The unnamed type raises its box during the click, so the answer has to be waiting.
    script.answerMessage(1);
    clickTable("Table4");  // its "data" field is a replication ID, code 15
    ASSERT_EQ(form->List2.ListCount(), 2);
    const Field data = AppState.Db->TableDefs()["Table4"].Fields()["data"];
    // The missing name leaves two tabs side by side, which keeps size and attributes in their
    // columns.
    EXPECT_EQ(form->List2.List(1), "data\t\t16\t" + std::to_string(data.Attributes()));
    auto boxes = script.messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Invalid Field Type passed!");
    EXPECT_EQ(boxes[0].style, 16);
    // Once per such field each time the list is filled.
    script.answerMessage(1);
    ShowTableFields(*form);
    // Two in all, since the first box is still recorded; one was added by the refill.
    EXPECT_EQ(script.messages().size(), 2u);
}

TEST_F(TbrkTest, IndexGridRowsAndTheHeadsRowRule) {
    REQUIRE_FIXTURES();
    openFixture("testV1997.mdb");
    clickTable("Table1");
    ui::Grid& grid = form->Grid1;
    // The heads row plus one row for each of the two indexes.
    ASSERT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.BackColor(), ui::color::White);
    EXPECT_EQ(grid.TextMatrix(0, 0), "Index Name");
    const std::vector<std::vector<std::string>> rows = {{"B", "+B", "No", "No"},
                                                        {"PrimaryKey", "+A", "Yes", "Yes"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(grid.TextMatrix(r + 1, c), rows[r][c]) << r << "," << c;
    // The fixed heads row is drawn grey, the rows below on white; row 1 is the current row.
    EXPECT_EQ(grid.Row(), 1);
    // visualItemRect gives viewport coordinates, so the viewport is what gets grabbed; a picture
    // of the whole table widget would be offset by its frame.
    const QImage image = grid.table()->viewport()->grab().toImage();
    const QRect head = grid.table()->visualItemRect(grid.table()->item(0, 1));
    const QRect body = grid.table()->visualItemRect(grid.table()->item(2, 1));  // not the current cell
    // Points just inside a corner stay clear of the cell's border and its text.
    EXPECT_EQ(image.pixelColor(head.topLeft() + QPoint(2, 2)), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(image.pixelColor(body.bottomRight() - QPoint(3, 3)), QColor(255, 255, 255));

    clickTable("Table2");
    const Indexes indexes = AppState.Db->TableDefs()["Table2"].Indexes();
    ASSERT_EQ(grid.Rows(), indexes.Count() + 1);
    // Counts indexes from 0, so index id stands in grid row id + 1, below the heads.
    int id = 0;
    while (id + 1 < grid.Rows() && grid.TextMatrix(id + 1, 0) != "id") ++id;
    // The search also ends when nothing matches. With three rows and no "id", it stops at id = 2,
    // and 2 + 1 is not below 3, so the test ends here before reading past the grid.
    ASSERT_LT(id + 1, grid.Rows()) << "no index named id";
    EXPECT_EQ(grid.TextMatrix(id + 1, 1), "+column1");
    EXPECT_EQ(grid.TextMatrix(id + 1, 2), "No");
    EXPECT_EQ(grid.TextMatrix(id + 1, 3), "No");
}

TEST_F(TbrkTest, ATableWithoutIndexesLeavesTheHeadsRowOnGrey) {
    REQUIRE_FIXTURES();
    openFixture("delTestV1997.mdb");
    clickTable("Table");
    ui::Grid& grid = form->Grid1;
    EXPECT_EQ(grid.Rows(), 1);
    // With indexes the heads row is fixed; without them it is an ordinary row, and the background
    // changes too.
    EXPECT_EQ(grid.FixedRows(), 0);
    EXPECT_EQ(grid.BackColor(), ui::color::SystemGrayText);
    EXPECT_EQ(grid.TextMatrix(0, 0), "Index Name");
    EXPECT_EQ(form->List2.ListCount(), 2);
    const QImage image = grid.table()->viewport()->grab().toImage();
    // Three pixels below the only row, where the bare background shows. The next check makes sure
    // that this point still lies inside the picture.
    const int belowHeads = grid.table()->rowHeight(0) + 3;
    ASSERT_LT(belowHeads, image.height());
    EXPECT_EQ(image.pixelColor(image.width() / 2, belowHeads), QColor(0x80, 0x80, 0x80));
}

TEST_F(TbrkTest, TableNameOutlivesARebuiltListAndFieldIndexItsRefill) {
    REQUIRE_FIXTURES();
    openFixture("testV1997.mdb");
    clickTable("Table1");
    clickField(4);
    EXPECT_EQ(AppState.FieldIndex, 4);
    // Rebuilding the table list empties the field list and the grid and drops the selection, but
    // leaves the remembered table name alone.
    FillTableList(*form);
    EXPECT_EQ(AppState.TableName, "Table1");
    EXPECT_EQ(form->List1.ListIndex(), -1);
    EXPECT_EQ(form->List2.ListCount(), 0);
    EXPECT_EQ(form->Grid1.Rows(), 1);
    EXPECT_TRUE(form->TableMenu.Enabled());  // rebuilding the list does not switch the menus off
    clickTable("Table1");
    EXPECT_EQ(AppState.FieldIndex, 4);  // kept while the field list is refilled
    ShowTableFields(*form);
    EXPECT_EQ(AppState.FieldIndex, 4);
}

TEST_F(TbrkTest, ClickingAnEmptyPartOfTheTableListChangesNothing) {
    REQUIRE_FIXTURES();
    openFixture("testV1997.mdb");
    // A blank click must not be taken for row 0 or for the last row.
    clickListBlank(form->List1);
    EXPECT_EQ(form->List1.ListIndex(), -1);
    EXPECT_TRUE(AppState.TableName.empty());
    EXPECT_FALSE(form->TableMenu.Enabled());
    EXPECT_EQ(form->List2.ListCount(), 0);
}

TEST_F(TbrkTest, AnEngineErrorWhileFillingIsReportedWithTheHandlersLabel) {
    REQUIRE_FIXTURES();
    openFixture("testV1997.mdb");
    // The handle stays in AppState.Db, so the click handler still gets past any check that a
    // database is set and fails at its first read.
    AppState.Db->Close();  // every read now fails
    script.answerMessage(1);
    clickTable("Table1");
    const auto boxes = script.messages();
    ASSERT_EQ(boxes.size(), 1u);
    // rfind with start 0 can match only at the beginning, so this is a prefix test; the engine's
    // own text after it is left open.
    EXPECT_EQ(boxes[0].text.rfind("Please note the following...\r\nin section list1\r\n", 0), 0u);
    EXPECT_EQ(AppState.TableName, "Table1");  // the steps before the failing one took effect
    EXPECT_TRUE(form->TableMenu.Enabled());
}

}  // namespace
}  // namespace tabrook::testing

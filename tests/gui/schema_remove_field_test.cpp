// Remove Field through the main window on real files: the confirmation, a completed rebuild with
// values shifted and keys kept, a No, and each way a rebuild stops (a "TempDest" already there,
// an index on the removed field, a table in a relationship, a table list out of date), each
// checked on the file afterwards.
#include "tests/gui/schema_fixture.h"

namespace tabrook::testing {
namespace {

class RemoveFieldTest : public SchemaTest {
  protected:
    void removeSelectedField(int answer = ui::mb::Yes) {
        script.answerMessage(answer);
        form->Remove_Op.action()->trigger();
    }
};

TEST_F(RemoveFieldTest, RemovesTheFieldAndKeepsRowsKeysAndIndexes) {
    openShop();
    select("People", 5);  // Ratio
    script.answerEveryMessage(ui::mb::Ok);
    removeSelectedField();
    const auto shown = script.messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text,
              "Table selected  - People\r\nField selected  - RATIO\r\n\r\nConfirm removal of this "
              "field!");
    EXPECT_EQ(shown[0].style, 52);
    EXPECT_EQ(shown[0].title, "Remove Field");
    EXPECT_EQ(shown[1].text, "Removal completed..");
    EXPECT_EQ(shown[1].style, 64);
    EXPECT_EQ(shown[1].title, "Tabrook");
    EXPECT_EQ(listedTables(), (std::vector<std::string>{"People", "Words"}))
        << "no TempDest is left";
    EXPECT_EQ(form->List1.ListIndex(), -1);
    EXPECT_FALSE(form->Remove_Op.Enabled());
    EXPECT_FALSE(form->cWorking.Visible());
    EXPECT_EQ(ui::Screen::MousePointer(), ui::pointer::Default);

    Database db = reopen();
    const TableDef people = db.TableDefs()["People"];
    ASSERT_EQ(people.Fields().Count(), 11);
    EXPECT_EQ(people.Fields()[5].Name(), "Measure");
    EXPECT_EQ(people.Fields()[0].Attributes(), 17);
    ASSERT_EQ(people.Indexes().Count(), 2);
    EXPECT_EQ(people.Indexes()["PrimaryKey"].Fields(), "+id");
    EXPECT_TRUE(people.Indexes()["PrimaryKey"].Primary());
    EXPECT_EQ(people.Indexes()["City"].Fields(), "+City");
    auto expected = peopleRows();
    for (auto& row : expected) row.erase(row.begin() + 5);
    EXPECT_EQ(readRows(db, "People"), expected);
    // The counter went past the copied keys.
    Recordset rs = db.OpenRecordset("People", dbOpenDynaset);
    rs.AddNew();
    rs.Update();
    rs.MoveLast();
    EXPECT_EQ(rs.Fields()[0].GetValue().asLong(), 21);
    rs.Close();
    db.Close();
}

TEST_F(RemoveFieldTest, NoLeavesTheTableAndDisablesTheItem) {
    openShop();
    select("People", 1);
    removeSelectedField(ui::mb::No);
    EXPECT_EQ(script.messages().size(), 1u);
    EXPECT_FALSE(form->Remove_Op.Enabled());
    EXPECT_EQ(form->List1.ListIndex(), 0) << "the list was not rebuilt";
    Database db = reopen();
    EXPECT_EQ(db.TableDefs()["People"].Fields().Count(), 12);
    EXPECT_EQ(readRows(db, "People"), peopleRows());
    db.Close();
}

TEST_F(RemoveFieldTest, TableWithoutRowsIsRebuiltToo) {
    openShop();
    select("Words", 0);
    script.answerEveryMessage(ui::mb::Ok);
    // Words has one field: without it the table would have none, which the engine refuses.
    removeSelectedField();
    ASSERT_EQ(script.messages().size(), 2u);
    EXPECT_TRUE(isErrorBox(script.messages()[1], "remove field", 3264))
        << script.messages()[1].text;
    {
        Database db = reopen();
        appendTable(db, "Empty", {{"a", DataType::Long, 0, 0}, {"b", DataType::Text, 10, 0}});
        db.Close();
    }
    openFile(path);
    select("Empty", 0);
    script.clear();
    removeSelectedField();
    EXPECT_EQ(messageTexts().back(), "Removal completed..");
    Database db = reopen();
    ASSERT_EQ(db.TableDefs()["Empty"].Fields().Count(), 1);
    EXPECT_EQ(db.TableDefs()["Empty"].Fields()[0].Name(), "b");
    EXPECT_EQ(sortedTables(db), (std::vector<std::string>{"Empty", "People", "Words"}));
    db.Close();
}

// Each refusal comes in pass 1 before anything is created: the error box names the section and
// the engine's number, no completion message, and the file holds what it held.
TEST_F(RemoveFieldTest, RefusalsInPassOneChangeNothing) {
    struct Case {
        const char* what;
        int field;  // of People
        int number;
        bool tempDest;
    };
    const Case cases[] = {
        {"an index uses the field", 2, 3265, false},  // City
        {"a TempDest already there", 1, 3010, true},  // Name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeShop();
        if (c.tempDest) {
            Database db = DBEngine::instance().OpenDatabase(path);
            appendTable(db, "TempDest", {{"x", DataType::Long, 0, 0}});
            db.Close();
        }
        openFile(path);
        select("People", c.field);
        script.clear();
        script.answerEveryMessage(ui::mb::Ok);
        removeSelectedField();
        const auto shown = script.messages();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_TRUE(isErrorBox(shown[1], "remove field", c.number)) << shown[1].text;
        EXPECT_FALSE(form->cWorking.Visible());
        EXPECT_EQ(ui::Screen::MousePointer(), ui::pointer::Default);
        EXPECT_EQ(form->List1.ListIndex(), 0) << "nothing changed, so the list stays as it was";
        Database db = reopen();
        EXPECT_EQ(sortedTables(db), c.tempDest
                                        ? std::vector<std::string>({"People", "TempDest", "Words"})
                                        : std::vector<std::string>({"People", "Words"}));
        EXPECT_EQ(db.TableDefs()["People"].Fields().Count(), 12);
        EXPECT_EQ(readRows(db, "People"), peopleRows());
        db.Close();
    }
}

TEST_F(RemoveFieldTest, TableInARelationshipIsRefusedBeforeAnythingIsCopied) {
    REQUIRE_FIXTURES();
    path = openFixture("indexTestV1997.mdb");
    const std::vector<std::string> before = listedTables();
    select("Table1", 1);
    script.answerEveryMessage(ui::mb::Ok);
    removeSelectedField();
    const auto shown = script.messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(isErrorBox(shown[1], "remove field", 3303)) << shown[1].text;
    EXPECT_EQ(listedTables(), before);
    Database db = reopen();
    const std::vector<std::string> tables = tableNames(db);
    EXPECT_EQ(std::count(tables.begin(), tables.end(), "TempDest"), 0);
    db.Close();
}

// The list's items carry table positions: once they no longer match TableName, the command
// refuses to rebuild whatever table now sits at the selected item's position.
TEST_F(RemoveFieldTest, OutOfDateTableListIsRefused) {
    openShop();
    select("Words", 0);
    AppState.Db->TableDefs().Delete("People");  // Words moves up one position
    script.answerEveryMessage(ui::mb::Ok);
    form->Remove_Op.action()->trigger();
    const auto shown = script.messages();
    ASSERT_EQ(shown.size(), 1u) << "no confirmation for a field the list no longer locates";
    EXPECT_TRUE(isErrorBox(shown[0], "remove field", 3265)) << shown[0].text;
    Database db = reopen();
    EXPECT_EQ(tableNames(db), std::vector<std::string>{"Words"});
    EXPECT_EQ(readRows(db, "Words").size(), 5u);
    db.Close();
}

}  // namespace
}  // namespace tabrook::testing

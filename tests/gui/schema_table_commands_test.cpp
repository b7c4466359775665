// Rename Table and Delete Table through the main window on real files, and the rebuild's state
// after a pass 2 that fails: names refused before anything changes, duplicates asked again,
// the rows kept under the new name, the deletion question, and where the rows are.
#include "schema/rebuild_table.h"
#include "shell/table_browser.h"
#include "tests/gui/schema_fixture.h"

namespace tabrook::testing {
namespace {

// Drives the table commands through the menu with answers scripted beforehand, then checks both
// the list on screen and the reopened file. rename() leaves its answers to the test, while
// deleteTable() queues the reply to its confirmation itself. The last test calls the rebuild
// directly to reach a state the menu commands refuse to enter.
class TableCommandsTest : public SchemaTest {
  protected:
    // Queue the new name and the replies to later boxes before calling this: the command runs to
    // its end, boxes included, inside the trigger.
    void rename() {
        form->TableMenu_Click();
        form->RenTable_Op.action()->trigger();
    }
    void deleteTable(int answer) {
        script.answerMessage(answer);
        form->TableMenu_Click();
        form->DelTable_Op.action()->trigger();
    }
};

TEST_F(TableCommandsTest, RenameKeepsFieldsRowsAndIndexes) {
    openShop();
    select("People");
    script.clear();
    script.answerInput("Persons");
    script.answerEveryMessage(ui::mb::Ok);
    rename();
    // prompts() records input boxes and message boxes in one sequence, messages() the message
    // boxes alone. Two prompts are therefore the name question and the completion box.
    ASSERT_EQ(script.prompts().size(), 2u);
    EXPECT_EQ(script.prompts()[0].kind, "input");
    EXPECT_EQ(script.prompts()[0].text,
              "Table selected  - People\r\nEnter new name for this table.");
    EXPECT_EQ(script.prompts()[0].title, "Rename Table");
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Modification completed.."});
    EXPECT_EQ(listedTables(), (std::vector<std::string>{"Persons", "Words"}));
    EXPECT_EQ(AppState.TableName, "People") << "TableName keeps the old name until the next click";
    Database db = reopen();
    EXPECT_EQ(sortedTables(db), (std::vector<std::string>{"Persons", "Words"}));
    EXPECT_EQ(db.TableDefs()["Persons"].Fields().Count(), 12);
    EXPECT_EQ(db.TableDefs()["Persons"].Indexes()["PrimaryKey"].Fields(), "+id");
    EXPECT_EQ(readRows(db, "Persons"), peopleRows());
    db.Close();
}

TEST_F(TableCommandsTest, DuplicateNameIsAskedAgainAndAnEmptyAnswerEnds) {
    openShop();
    select("People");
    script.clear();
    // Differs from the existing "Words" by case alone, so this also checks that the duplicate test
    // ignores case.
    script.answerInput("WORDS");
    script.answerMessage(ui::mb::Ok);
    script.answerInput(std::nullopt);
    rename();
    // The sequence is the name question, the duplicate box, then the same question again; the
    // missing answer ends the loop before any rebuild.
    ASSERT_EQ(script.prompts().size(), 3u);
    EXPECT_EQ(script.prompts()[1].text, "Duplicate name... please try again.");
    EXPECT_EQ(script.prompts()[1].style, 16);
    EXPECT_EQ(script.prompts()[2].text, script.prompts()[0].text);
    Database db = reopen();
    EXPECT_EQ(sortedTables(db), (std::vector<std::string>{"People", "Words"}));
    db.Close();
}

// Names the engine refuses are refused before pass 1: the error box, and nothing has changed.
TEST_F(TableCommandsTest, RefusedNewNamesChangeNothing) {
    openShop();
    // "TempDest" gets 3010, the number for a table that already exists, although this file has no
    // such table: the rebuild needs that name for its own copy, in whatever case it is typed. The
    // last two names break the engine's naming rules, with a dot and a leading space, and get
    // 3125.
    const std::pair<const char*, int> cases[] = {{"TempDest", 3010},
                                                 {"tempdest", 3010},
                                                 {"MSysObjects", 3010},
                                                 {"bad.name", 3125},
                                                 {" Lead", 3125}};
    for (const auto& [name, number] : cases) {
        SCOPED_TRACE(name);
        select("People");
        // Drops the boxes recorded for the previous name, so that the count of one below holds for
        // each case.
        script.clear();
        script.answerInput(name);
        script.answerMessage(ui::mb::Ok);
        rename();
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_TRUE(isErrorBox(script.messages()[0], "n/a", number)) << script.messages()[0].text;
        EXPECT_FALSE(form->cWorking.Visible());
        EXPECT_EQ(ui::Screen::MousePointer(), ui::pointer::Default);
        EXPECT_EQ(listedTables(), (std::vector<std::string>{"People", "Words"}));
    }
    Database db = reopen();
    EXPECT_EQ(sortedTables(db), (std::vector<std::string>{"People", "Words"}));
    EXPECT_EQ(readRows(db, "People"), peopleRows());
    db.Close();
}

TEST_F(TableCommandsTest, RenameWithoutASelectedTableAsksNothing) {
    openShop();
    select("Words");
    // Refilling leaves no item selected, although a table was chosen a moment earlier.
    FillTableList(*form);  // as after a command that rebuilt the list
    script.clear();
    script.answerMessage(ui::mb::Ok);
    rename();
    // The single prompt is the error box, which shows that the name was never asked for.
    ASSERT_EQ(script.prompts().size(), 1u);
    EXPECT_TRUE(isErrorBox(script.prompts()[0], "n/a", 380)) << script.prompts()[0].text;
}

TEST_F(TableCommandsTest, TableInARelationshipIsNotRenamed) {
    REQUIRE_FIXTURES();
    path = openFixture("indexTestV1997.mdb");
    select("Table2");
    script.answerInput("Renamed");
    script.answerMessage(ui::mb::Ok);
    rename();
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_TRUE(isErrorBox(script.messages()[0], "n/a", 3303)) << script.messages()[0].text;
    Database db = reopen();
    const std::vector<std::string> tables = sortedTables(db);
    EXPECT_TRUE(std::count(tables.begin(), tables.end(), "Table2"));
    // Pass 1 would have created this table, so its absence shows that the refusal came before any
    // copying.
    EXPECT_FALSE(std::count(tables.begin(), tables.end(), "TempDest"));
    db.Close();
}

TEST_F(TableCommandsTest, DeleteTableAsksAndDeletes) {
    openShop();
    select("Words");
    deleteTable(ui::mb::No);
    EXPECT_EQ(script.messages()[0].text,
              "Table selected  - Words\r\n\r\nDelete Table.. are you sure?");
    EXPECT_EQ(script.messages()[0].style, 52);
    EXPECT_EQ(script.messages()[0].title, "Delete Table");
    EXPECT_EQ(listedTables(), (std::vector<std::string>{"People", "Words"}));
    EXPECT_EQ(form->List1.ListIndex(), 1) << "No changes nothing, not even the list";
    // Needs no new select(): the choice of Words survived the No.
    deleteTable(ui::mb::Yes);
    // Messages add up over both calls, one question each, so a successful deletion shows no
    // completion box.
    EXPECT_EQ(script.messages().size(), 2u);
    EXPECT_EQ(listedTables(), std::vector<std::string>{"People"});
    EXPECT_EQ(ui::Screen::MousePointer(), ui::pointer::Default);
    Database db = reopen();
    EXPECT_EQ(sortedTables(db), std::vector<std::string>{"People"});
    db.Close();
}

TEST_F(TableCommandsTest, DeleteRefusedForATableInARelationship) {
    REQUIRE_FIXTURES();
    path = openFixture("indexTestV1997.mdb");
    const std::vector<std::string> before = listedTables();
    select("Table1");
    // Covers the error box; deleteTable() queues a reply for the confirmation only.
    script.answerEveryMessage(ui::mb::Ok);
    deleteTable(ui::mb::Yes);
    ASSERT_EQ(script.messages().size(), 2u) << messageTexts()[0];
    EXPECT_TRUE(isErrorBox(script.messages()[1], "delete table", 3303))
        << script.messages()[1].text;
    EXPECT_EQ(listedTables(), before);
    EXPECT_EQ(form->List1.ListIndex(), -1) << "the list is rebuilt all the same";
    EXPECT_EQ(ui::Screen::MousePointer(), ui::pointer::Default);
}

// A pass 2 that fails leaves the old table deleted and every row in "TempDest"; the command then
// says where the rows are. The commands refuse such final names first, so the rebuild is driven
// here.
TEST_F(TableCommandsTest, PassTwoFailureLeavesTheRowsInTempDest) {
    openShop();
    RebuildProgress progress;
    // Pass 1 copies People into TempDest and the old table is deleted; pass 2 then fails on the
    // dotted name. The flags are set in the caller's progress object, so they can still be read
    // after the exception.
    EXPECT_THROW(
        RebuildTable("People", "bad.name", RebuildMode::Plain, false, FieldChange{}, progress),
        EngineError);
    EXPECT_TRUE(progress.changed);
    EXPECT_TRUE(progress.rowsInTempDest);
    script.answerMessage(ui::mb::Ok);
    ReportRowsInTempDest("People", progress);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text,
              "The table People was deleted and its rows are in the table \"TempDest\".");
    EXPECT_EQ(script.messages()[0].style, 64);
    Database db = reopen();
    EXPECT_EQ(sortedTables(db), (std::vector<std::string>{"TempDest", "Words"}));
    EXPECT_EQ(readRows(db, "TempDest"), peopleRows());
    // Both indexes of People are already on the copy, so pass 1 carries over indexes as well as
    // rows.
    EXPECT_EQ(db.TableDefs()["TempDest"].Indexes().Count(), 2);
    db.Close();
    // The rows come back by renaming TempDest.
    openFile(path);
    select("TempDest");
    script.clear();
    // People no longer exists, so the 3010 below is no clash with the new name. It comes from the
    // source: pass 1 would have to create TempDest while TempDest is the table being read.
    script.answerInput("People");
    script.answerMessage(ui::mb::Ok);
    rename();
    EXPECT_TRUE(isErrorBox(script.messages()[0], "n/a", 3010))
        << "TempDest cannot be rebuilt through itself";
}

}  // namespace
}  // namespace tabrook::testing

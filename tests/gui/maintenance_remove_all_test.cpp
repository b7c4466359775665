// Remove All Records.. on a database made for the tests: the prompts and their styles, the name
// sent in brackets exactly as stored, No and an empty table, a delete refused by a relationship
// (rolled back, every record kept), and a name the brackets cannot hold refused before any SQL.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "maintenance/remove_all_records.h"
#include "tests/gui/gui_helpers.h"
#include "tests/gui/maintenance_test_support.h"
#include "tests/gui/tbrk_fixture.h"
#include "ui/message_box.h"
#include "ui/qt_prompter.h"
#include "ui/screen.h"

namespace tabrook::testing {
namespace {

using ui::mb::No;
using ui::mb::Yes;

// Values go to fields by position, so a row must list them in the order the fields were appended.
// The record is stored by Update; closing the recordset without it would drop the new row.
void addRow(Database& db, const std::string& table, const std::vector<Value>& row) {
    Recordset rs = db.OpenRecordset(table, dbOpenTable);
    rs.AddNew();
    for (size_t i = 0; i < row.size(); ++i) rs.Fields()[static_cast<int>(i)].SetValue(row[i]);
    rs.Update();
    rs.Close();
}

// "Order Lines" (mixed case, a blank) and "Empty"; "Clients" referred to by "Visits" through an
// enforced relationship.
std::string makeDatabase(const TempDir& dir) {
    const std::string path = dir.file("remove.mdb");
    Database db = DBEngine::instance().CreateDatabase(path);
    auto table = [&](const std::string& name, bool key) {
        TableDef def = db.CreateTableDef(name);
        def.Fields().Append(def.CreateField("Id", 4));
        // Type 4 is a long integer and type 10 is text, here at most 20 characters, which is why
        // the rows below pass Value::longInt first and Value::text second.
        def.Fields().Append(def.CreateField("Text", 10, 20));
        // The key matters for "Clients", because an enforced relationship needs a unique index on
        // the side it refers to.
        if (key) {
            Index index = def.CreateIndex("PrimaryKey");
            index.SetFields("+Id");
            index.SetPrimary(true);
            def.Indexes().Append(index);
        }
        db.TableDefs().Append(def);
    };
    table("Order Lines", false);
    table("Empty", false);
    table("Clients", true);
    table("Visits", false);
    // Both tables must exist before the relationship is appended. From then on a visit needs its
    // client, so the three clients go in before the visit does.
    Relation relation = db.CreateRelation("ClientsVisits", "Clients", "Visits");
    relation.Fields().Append(relation.CreateField("Id", "Id"));
    db.Relations().Append(relation);
    for (int i = 1; i <= 3; ++i) {
        addRow(db, "Order Lines", {Value::longInt(i), Value::text("line")});
        addRow(db, "Clients", {Value::longInt(i), Value::text("client")});
    }
    // A single visit to client 2 is enough to have the emptying of "Clients" refused. Clients 1
    // and 3 could be deleted on their own, so a delete that stopped halfway without a rollback
    // would show up as missing rows.
    addRow(db, "Visits", {Value::longInt(2), Value::text("visit")});
    db.Close();
    return path;
}

// Counts the lines of userRowsOf that begin with the table name and "|". The bar keeps a longer
// name with the same beginning out of the count, and the "fields of ..." line does not match
// either. A table that is gone also gives 0, so a test that must tell empty from dropped has to
// look at the table definition too.
size_t rowsOf(const std::string& table) {
    const std::vector<std::string> rows = userRowsOf(*AppState.Db);
    return static_cast<size_t>(
        std::count_if(rows.begin(), rows.end(),
                      [&](const std::string& line) { return line.rfind(table + "|", 0) == 0; }));
}

class RemoveAllTest : public TbrkTest {
  protected:
    void SetUp() override {
        TbrkTest::SetUp();
        openFile(makeDatabase(dir));
        // A fatal failure in SetUp keeps the test body from running, so no test goes on against a
        // database that did not open.
        ASSERT_FALSE(AppState.DbTitle.empty());
    }
    void removeAll() { form->RemoveAll_Op.action()->trigger(); }
};

TEST_F(RemoveAllTest, EmptiesTheTableNamedAsStoredAfterAnUpperCaseConfirmation) {
    clickTable("Order Lines");
    ASSERT_EQ(rowsOf("Order Lines"), 3u);
    // Answers are queued before the command runs, because the boxes come up inside removeAll().
    // Yes answers the confirmation and 1, the OK button, the closing message.
    script.answerMessage(Yes);
    script.answerMessage(1);
    removeAll();
    const std::vector<Prompt> boxes = script.messages();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Remove all records from ORDER LINES table ?");
    // 36 is 32 + 4, a question mark with Yes and No; 64 below is the information icon with OK
    // alone.
    EXPECT_EQ(boxes[0].style, 36);
    EXPECT_EQ(boxes[0].title, "Tabrook");
    EXPECT_EQ(boxes[1].text, "Table Emptied !");
    EXPECT_EQ(boxes[1].style, 64);
    EXPECT_EQ(rowsOf("Order Lines"), 0u);
    EXPECT_EQ(rowsOf("Clients"), 3u);
    // The definition still has its two fields, which separates an emptied table from a dropped
    // one, as rowsOf gives 0 for both.
    EXPECT_EQ(AppState.Db->TableDefs()["Order Lines"].Fields().Count(), 2);
    EXPECT_EQ(ui::Screen::MousePointer(), ui::pointer::Default);
    // The lists stay as they are.
    EXPECT_EQ(form->List1.List(form->List1.ListIndex()), "Order Lines");
    EXPECT_EQ(form->List2.ListCount(), 2);
}

TEST(RemoveAllStatement, KeepsTheNameExactlyInsideBrackets) {
    EXPECT_EQ(RemoveAllStatement("Order Lines"), "delete * from [Order Lines] ");
    EXPECT_EQ(RemoveAllStatement("mIxEd"), "delete * from [mIxEd] ");
    try {
        // The bracket in the name would end the quoted part early, as in "[a]b]", so the call has
        // to throw. Reaching the next line means it returned a statement.
        RemoveAllStatement("a]b");
        ADD_FAILURE() << "a name holding ] was accepted";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.number, 3125);
        EXPECT_NE(e.text.find("a]b"), std::string::npos);
    }
}

TEST_F(RemoveAllTest, NoLeavesTheTableAndAnEmptyTableIsStillEmptied) {
    clickTable("Order Lines");
    script.answerMessage(No);
    removeAll();
    // One box means that No ended the command at the confirmation, without a closing message.
    EXPECT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(rowsOf("Order Lines"), 3u);

    clickTable("Empty");
    // Clearing the script drops the box of the first run, so the count of 2 and index 1 below
    // refer to this run alone.
    script.clear();
    script.answerMessage(Yes);
    script.answerMessage(1);
    removeAll();
    ASSERT_EQ(script.messages().size(), 2u);
    EXPECT_EQ(script.messages()[1].text, "Table Emptied !");
}

TEST_F(RemoveAllTest, WithoutASelectedTableItSaysSoAndStops) {
    script.answerMessage(1);
    removeAll();
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text, "No Table Selected");
    EXPECT_EQ(script.messages()[0].style, 48);
}

TEST_F(RemoveAllTest, ADeleteRefusedByARelationshipRollsBackAndKeepsEveryRecord) {
    clickTable("Clients");
    // The snapshot covers the rows and field lists of all user tables, so a side effect on
    // "Visits" would be noticed as well.
    const std::vector<std::string> before = userRowsOf(*AppState.Db);
    // Three boxes are expected in this order: the confirmation, the error report and the rollback
    // notice.
    script.answerMessage(Yes);
    script.answerMessage(1);
    script.answerMessage(1);
    removeAll();
    const std::vector<Prompt> boxes = script.messages();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(Err().Number, 3200);
    // The description is taken from Err() itself, so this pins the layout around the engine's text
    // and not its wording.
    EXPECT_EQ(boxes[1].text, "Please note the following...\r\nin section remove all\r\n" +
                                 Err().Description + "  No.3200");
    EXPECT_EQ(boxes[1].title, "TBRK Message");
    EXPECT_EQ(boxes[2].text, "Rolling back changes...");
    EXPECT_EQ(boxes[2].title, "Transaction failed");
    EXPECT_EQ(boxes[2].style, 64);
    EXPECT_EQ(userRowsOf(*AppState.Db), before);
    EXPECT_EQ(ui::Screen::MousePointer(), ui::pointer::Default);
    AppState.Ws->BeginTrans();  // the transaction was ended
    AppState.Ws->Rollback();
}

TEST_F(RemoveAllTest, ANameTheBracketsCannotHoldIsRefusedBeforeAnySql) {
    // The name is set directly because no table in the test database bears it. One queued answer
    // is enough, since the error box comes up in place of the confirmation.
    AppState.TableName = "Odd]Name";
    script.answerMessage(1);
    removeAll();
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(Err().Number, 3125);
    EXPECT_EQ(script.messages()[0].text.rfind(
                  "Please note the following...\r\nin section remove all\r\n", 0),
              0u);
    EXPECT_EQ(rowsOf("Order Lines"), 3u);
}

// The real confirmation boxes of Remove All, Repair and Compress, grabbed for people to look at.
TEST_F(RemoveAllTest, ScreenshotsOfTheConfirmations) {
    // The real prompter stands in for the scripted one while realScope lives, so the boxes below
    // are true modal dialogs that wait for a click.
    ui::QtPrompter real;
    ui::PrompterScope realScope(real);
    clickTable("Order Lines");
    struct Shot {
        ui::MenuItem& item;
        const char* name;
    };
    form->DbMenu.Click();
    const Shot shots[] = {{form->RemoveAll_Op, "remove_all_confirmation"},
                          {form->Repair_Op, "repair_confirmation"},
                          {form->Compress_Op, "compress_confirmation"}};
    for (const Shot& shot : shots) {
        std::string saved;
        // The timer must be set before the trigger, which blocks in the dialog's own event loop.
        // The lambda runs in that loop, grabs the visible box and clicks No; without the click the
        // trigger would not return. Its captures by reference hold because `saved` and `shot`
        // outlive the dialog.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    saved = saveScreenshot(box->grab().toImage(), shot.name);
                    box->button(QMessageBox::No)->click();
                    return;
                }
        });
        shot.item.action()->trigger();
        // `saved` stays empty when no visible message box was found, so a command that asked
        // nothing fails here.
        ASSERT_FALSE(saved.empty()) << shot.name;
        EXPECT_GT(std::filesystem::file_size(saved), 1000u);
    }
    EXPECT_TRUE(databaseIsOpen());
    EXPECT_EQ(rowsOf("Order Lines"), 3u);
}

}  // namespace
}  // namespace tabrook::testing

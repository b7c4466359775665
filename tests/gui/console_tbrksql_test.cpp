// The SQL console on a real database made for the tests: its design and starting state, the
// enabling rule, Execute committing or rolling back, Return listing at most 2000 records with each
// type's format and column width, Close Recordset, and the table list rebuilt after it closes.
#include <QApplication>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "engine/value/date_time.h"
#include "sqlconsole/tbrksql.h"
#include "tests/gui/gui_helpers.h"
#include "tests/gui/maintenance_test_support.h"
#include "tests/gui/tbrk_fixture.h"
#include "ui/format_text.h"
#include "ui/message_box.h"
#include "ui/screen.h"

namespace tabrook::testing {
namespace {

// Drives the SQL console through its buttons and keys on a database built anew for each test, then
// compares the grid, the message boxes and the stored rows. The free functions build that
// database, and ConsoleTest opens it in the main window. Each test hands withConsole a step that
// runs while the console is open as a modal form. Answers to expected message boxes are queued in
// script before the click that raises them, and script.messages() then tells which boxes appeared.
struct NewField {
    const char* name;
    int type;
    int32_t size;
};

// The fields go into the definition before it is appended to the database, and only then can the
// table be opened by name to take its rows. Values are matched to fields by position, so a row may
// be shorter than the field list but not longer.
void makeTable(Database& db, const std::string& name, const std::vector<NewField>& fields,
               const std::vector<std::vector<Value>>& rows) {
    TableDef def = db.CreateTableDef(name);
    for (const NewField& f : fields) def.Fields().Append(def.CreateField(f.name, f.type, f.size));
    db.TableDefs().Append(def);
    Recordset rs = db.OpenRecordset(name, dbOpenTable);
    for (const std::vector<Value>& row : rows) {
        rs.AddNew();
        for (size_t i = 0; i < row.size(); ++i) rs.Fields()[static_cast<int>(i)].SetValue(row[i]);
        rs.Update();
    }
    rs.Close();
}

// Gives 1000, 2000, 3000 and so on, so record i shows as i with ",000" after it and the last row
// of a listing tells how many came before it. A count of 0 gives no rows.
std::vector<std::vector<Value>> numbered(int count) {
    std::vector<std::vector<Value>> rows;
    for (int i = 1; i <= count; ++i) rows.push_back({Value::longInt(i * 1000)});
    return rows;
}

// Kinds: one field of each type, a row of values and a row of Nulls; RowsN: N numbered rows;
// People: names to update.
std::string makeConsoleDatabase(const TempDir& dir) {
    const std::string path = dir.file("console.mdb");
    Database db = DBEngine::instance().CreateDatabase(path);
    Workspace ws = DBEngine::instance().Workspaces(0);
    // One transaction spans all the tables, and it is committed before Close so that the file
    // opened later by its path holds them.
    ws.BeginTrans();
    makeTable(db, "Kinds",
              {{"Flag", 1, 0},
               {"Small", 2, 0},
               {"Whole", 3, 0},
               {"Count", 4, 0},
               {"Money", 5, 0},
               {"Ratio", 6, 0},
               {"Amount", 7, 0},
               {"When", 8, 0},
               {"Name", 10, 50},
               {"Notes", 12, 0}},
              {{Value::boolean(true), Value::byte(7), Value::integer(-1234),
                Value::longInt(1234567), Value::currency({12345000}), Value::single(2.5f),
                Value::dbl(9876543.21), Value::date(dateTimeOf({2026, 3, 5, 14, 30, 0})),
                Value::text("left\tright"), Value::text("a memo")},
               {Value::boolean(false), Value(), Value(), Value(), Value(), Value(), Value(),
                Value(), Value(), Value()}});
    // The sizes sit around the console's limit of 2000: none, one below, exactly at it and 500
    // above.
    for (int n : {0, 1999, 2000, 2500})
        makeTable(db, "Rows" + std::to_string(n), {{"N", 4, 0}}, numbered(n));
    makeTable(db, "People", {{"Id", 4, 0}, {"Name", 10, 30}},
              {{Value::longInt(1), Value::text("Ann")}, {Value::longInt(2), Value::text("Bob")}});
    ws.CommitTrans();
    db.Close();
    return path;
}

// Builds the whole text of the console's error box, which the tests compare exactly, so the \r\n
// breaks and the two blanks before "No." count. Section "execute", text "X" and number 5 give a
// last line of "X  No.5".
std::string errorBox(const std::string& section, const std::string& text, int number) {
    return "Please note the following...\r\nin section " + section + "\r\n" + text + "  No." +
           std::to_string(number);
}

class ConsoleTest : public TbrkTest {
  protected:
    void SetUp() override {
        TbrkTest::SetUp();
        path = makeConsoleDatabase(dir);
        openFile(path);
        // A fatal failure in SetUp keeps the test body from running, so no test drives the console
        // without its database.
        ASSERT_EQ(AppState.DbTitle, "console.mdb");
    }
    // Opens the console from the menu, runs `step` on it, then closes it with Exit.
    void withConsole(const std::function<void(tbrksql&)>& step) {
        script.onModal([&](ui::Form& form) {
            // The cast is to a reference, so it throws std::bad_cast if the menu opens some other
            // form.
            auto& console = dynamic_cast<tbrksql&>(form);
            step(console);
            // A failed ASSERT inside step returns from that lambda only, so this click still
            // closes the console and the test does not hang in the modal form.
            console.btnExit.button()->click();
        });
        // The handler must be registered before this call, because the modal form runs inside
        // trigger(). That is also why step may capture the test's locals by reference.
        form->sql_Op.action()->trigger();
    }
    // Puts `sql` in the box and releases a key in it, as typing does.
    static void type(tbrksql& console, const std::string& sql) {
        // Setting the text sends no key event, so the End key follows: it changes no text but lets
        // the console enable its buttons. Without it a later click() could do nothing, since Qt
        // ignores click() on a disabled button.
        console.sqlText.setText(sql);
        QTest::keyClick(console.sqlText.plainEdit(), Qt::Key_End);
    }
    // The grid's rows as tab-joined lines.
    static std::vector<std::string> gridLines(const ui::Grid& grid) {
        // Cells are joined with tabs, so a tab inside a cell would look the same as a border
        // between two cells. A test of tabs has to tell them apart by the cells that follow.
        std::vector<std::string> lines;
        for (int r = 0; r < grid.Rows(); ++r) {
            std::string line;
            for (int c = 0; c < grid.Cols(); ++c) line += (c ? "\t" : "") + grid.TextMatrix(r, c);
            lines.push_back(line);
        }
        return lines;
    }
    std::string path;
};

TEST_F(ConsoleTest, OpensCentredWithItsDesignAndStartingState) {
    withConsole([&](tbrksql& c) {
        EXPECT_EQ(c.Caption(), "Tabrook 3.0  SQL Form");
        EXPECT_EQ(c.Width(), 7905);
        EXPECT_EQ(c.Height(), 5355);
        // The position is worked out from the screen and form sizes at run time, so the check
        // holds on a screen of any size.
        EXPECT_DOUBLE_EQ(c.Left(), (ui::Screen::Width() - c.Width()) / 2);
        EXPECT_DOUBLE_EQ(c.Top(), (ui::Screen::Height() - c.Height()) / 2);
        EXPECT_EQ(c.BackColor(), 0x00C0C0C0u);
        EXPECT_EQ(c.sqlText.Text(), "");
        EXPECT_FALSE(c.btnReturn.Enabled());
        EXPECT_FALSE(c.btnExecute.Enabled());
        EXPECT_TRUE(c.btnExit.Enabled() && c.btnClear.Enabled());
        EXPECT_FALSE(c.Grid1.Visible());
        EXPECT_FALSE(c.btnClose.Visible());
        EXPECT_FALSE(c.cWorking.Visible());
        EXPECT_EQ(c.btnReturn.Caption(), "&Return SQL");
        EXPECT_EQ(c.btnExecute.Caption(), "E&xecute SQL");
        EXPECT_EQ(c.btnClose.Caption(), "&Close Recordset");
        EXPECT_EQ(c.xLabel[0]->Caption(), "SQL Commands....");
        EXPECT_EQ(c.cWorking.Caption(), "WORKING !   Please Wait...");
        EXPECT_EQ(c.Grid1.Left(), 255);
        EXPECT_EQ(c.Grid1.Top(), 2730);
        EXPECT_EQ(c.Grid1.Rows(), 2);
        EXPECT_EQ(c.Grid1.FixedRows(), 1);
        // Only the text box is outlined while the grid is hidden: a grey top edge 10 twips out.
        c.Refresh();
        // Each flag gathers over all drawn lines. 2720 is the grid's top of 2730 less 10, and a
        // line of any colour at that height counts as a frame around the hidden grid.
        bool sqlTextFramed = false, gridFramed = false;
        for (const ui::DrawnLine& line : c.drawnLines()) {
            sqlTextFramed |= line.y1 == 890 && line.color == 0x00808080u;
            gridFramed |= line.y1 == 2720;
        }
        EXPECT_TRUE(sqlTextFramed);
        EXPECT_FALSE(gridFramed);
    });
    // Opening the console and leaving it again must raise no message box.
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(ConsoleTest, TypingEnablesBothActionsAndAnEmptyTextDisablesThem) {
    withConsole([&](tbrksql& c) {
        QPlainTextEdit* box = c.sqlText.plainEdit();
        QTest::keyClicks(box, "sel");
        EXPECT_TRUE(c.btnReturn.Enabled());
        EXPECT_TRUE(c.btnExecute.Enabled());
        // One Backspace for each letter of "sel", so the box is empty again through real key
        // events and not through setText.
        for (int i = 0; i < 3; ++i) QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_EQ(c.sqlText.Text(), "");
        EXPECT_FALSE(c.btnReturn.Enabled());
        EXPECT_FALSE(c.btnExecute.Enabled());
        QTest::keyClicks(box, "  ");
        EXPECT_TRUE(c.btnReturn.Enabled()) << "a text of blanks enables both";
        EXPECT_TRUE(c.btnExecute.Enabled());
        // Clear empties the text, disables both and leaves the grid as it was.
        type(c, "SELECT * FROM [People]");
        c.btnReturn.button()->click();
        c.btnClear.button()->click();
        EXPECT_EQ(c.sqlText.Text(), "");
        EXPECT_FALSE(c.btnReturn.Enabled());
        EXPECT_FALSE(c.btnExecute.Enabled());
        EXPECT_TRUE(c.Grid1.Visible());
        // The head row plus the two records of People.
        EXPECT_EQ(c.Grid1.Rows(), 3);
    });
}

TEST_F(ConsoleTest, ExecuteCommitsAnUpdateIntoTheFile) {
    // Queued before the console opens, since the box appears in the middle of the click on Execute
    // and needs its answer there.
    script.answerMessage(1);
    withConsole([&](tbrksql& c) {
        type(c, "UPDATE [People] SET [Name] = 'Cy' WHERE [Id] = 2");
        c.btnExecute.button()->click();
        EXPECT_FALSE(c.cWorking.Visible());
    });
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text, "Transactions have been commited!");
    EXPECT_EQ(script.messages()[0].style, 64);
    EXPECT_EQ(script.messages()[0].title, "Tabrook");
    // The open database is closed before the file is read again by its path, so the new name is
    // found only if the commit reached the file.
    AppState.Db->Close();
    AppState.DbTitle.clear();
    const std::vector<std::string> rows = userRowsOf(path);
    // userRowsOf gives each record as its table name and values joined with "|". Ann's row is
    // looked up too, to show that the WHERE clause kept the update to Id 2.
    EXPECT_NE(std::find(rows.begin(), rows.end(), "People|2|Cy"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "People|1|Ann"), rows.end());
}

TEST_F(ConsoleTest, ExecuteOfASelectOrABadStatementRollsBackWithTheExactMessages) {
    // Taken before any statement runs. Each one below must leave the rows equal to this copy, so a
    // change that outlives its rollback also fails the cases after it.
    const std::vector<std::string> before = userRowsOf(*AppState.Db);
    // Each statement fails for its own reason: a SELECT changes nothing and cannot be executed, a
    // field does not exist, the syntax is cut short, and a text is longer than the 30 characters
    // of Name.
    for (const char* sql :
         {"SELECT * FROM [People]", "UPDATE [People] SET [Nobody] = 1", "DELETE FROM",
          "INSERT INTO [People] ([Id], [Name]) VALUES (3, 'this name is longer than "
          "thirty characters')"}) {
        SCOPED_TRACE(sql);
        script.clear();
        // Two answers for two boxes, in this order: the error first, then the notice of the
        // rollback.
        script.answerMessage(1);
        script.answerMessage(1);
        withConsole([&](tbrksql& c) {
            type(c, sql);
            c.btnExecute.button()->click();
            EXPECT_FALSE(c.cWorking.Visible());
        });
        const std::vector<Prompt> boxes = script.messages();
        ASSERT_EQ(boxes.size(), 2u);
        // The expected text is built from Err(), which still holds the error after the console has
        // closed. The check that its number is not 0 keeps an empty error from matching an empty
        // box.
        EXPECT_EQ(boxes[0].text, errorBox("execute", Err().Description, Err().Number));
        EXPECT_EQ(boxes[0].title, "TBRK Message");
        EXPECT_NE(Err().Number, 0);
        EXPECT_EQ(boxes[1].text, "Transactions have been rolled back!");
        EXPECT_EQ(boxes[1].style, 64);
        EXPECT_EQ(userRowsOf(*AppState.Db), before);
    }
    // A statement refused halfway leaves nothing of its first rows either.
    script.clear();
    script.answerMessage(1);
    script.answerMessage(1);
    withConsole([&](tbrksql& c) {
        // Ann's row gives 1 / (1 - 2) = -1, a value that can be stored, while Bob's gives 2 / 0.
        // The comparison with the first copy shows that no -1 stays behind.
        type(c, "UPDATE [People] SET [Id] = [Id] / ([Id] - 2)");  // Bob's row divides by zero
        c.btnExecute.button()->click();
    });
    ASSERT_EQ(script.messages().size(), 2u);
    EXPECT_EQ(script.messages()[1].text, "Transactions have been rolled back!");
    EXPECT_EQ(userRowsOf(*AppState.Db), before);
    // The workspace is free again: a later transaction begins.
    AppState.Ws->BeginTrans();
    AppState.Ws->Rollback();
}

TEST_F(ConsoleTest, ReturnListsAtMost2000RecordsAndSaysSo) {
    struct Case {
        int rows;
        int listed;
        bool maxMessage;
    };
    // The message depends on reaching 2000 listed records, not on records being left over, so a
    // table of exactly 2000 raises it as well.
    const Case cases[] = {{1999, 1999, false}, {2000, 2000, true}, {2500, 2000, true}};
    // One console serves all three cases, so each listing after the first also has to replace the
    // rows of the one before.
    withConsole([&](tbrksql& c) {
        for (const Case& k : cases) {
            SCOPED_TRACE(k.rows);
            script.clear();
            if (k.maxMessage) script.answerMessage(1);
            type(c, "SELECT * FROM [Rows" + std::to_string(k.rows) + "]");
            c.btnReturn.button()->click();
            // The head row comes on top of the records: 2001 rows for 2000 listed.
            EXPECT_EQ(c.Grid1.Rows(), k.listed + 1);
            EXPECT_EQ(c.Grid1.Cols(), 1);
            EXPECT_EQ(c.Grid1.FixedRows(), 1);
            EXPECT_EQ(c.Grid1.TextMatrix(0, 0), "N");
            EXPECT_EQ(c.Grid1.TextMatrix(1, 0), "1,000");
            // The last row shows its record number times 1000: 1,999,000 for the first table and
            // 2,000,000 for the other two, so with 2500 records the first 2000 are the ones kept.
            EXPECT_EQ(c.Grid1.TextMatrix(k.listed, 0),
                      ui::Format(std::to_string(k.listed * 1000), "#,###,##0"));
            // An ASSERT, because reading messages()[0] from an empty list would be out of range.
            ASSERT_EQ(script.messages().size(), k.maxMessage ? 1u : 0u);
            if (k.maxMessage) {
                EXPECT_EQ(script.messages()[0].text, "Max 2000 records listed..");
                EXPECT_EQ(script.messages()[0].style, 64);
            }
            EXPECT_FALSE(c.Rs.has_value()) << "the recordset is closed once the grid is filled";
            EXPECT_TRUE(c.Grid1.Visible());
            EXPECT_TRUE(c.btnClose.Visible());
            EXPECT_FALSE(c.cWorking.Visible());
            EXPECT_EQ(ui::Screen::MousePointer(), ui::pointer::Default);
        }
    });
}

TEST_F(ConsoleTest, ReturnOfNoRowsShowsTheGridWithRowZeroOnly) {
    withConsole([&](tbrksql& c) {
        // Before any listing: row 0 of the design, empty cells.
        script.answerMessage(1);
        type(c, "SELECT * FROM [Rows0]");
        c.btnReturn.button()->click();
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_EQ(script.messages()[0].text, "No rows returned!");
        EXPECT_EQ(script.messages()[0].style, 64);
        EXPECT_TRUE(c.Grid1.Visible());
        EXPECT_EQ(c.Grid1.Rows(), 1);
        EXPECT_EQ(c.Grid1.FixedRows(), 0);
        // A single tab stands for two empty cells, so the grid has two columns before its first
        // listing.
        EXPECT_EQ(gridLines(c.Grid1), std::vector<std::string>{"\t"});
        // After a listing: row 0 keeps the previous heads.
        type(c, "SELECT * FROM [People]");
        c.btnReturn.button()->click();
        // Cleared after the listing of People, so that only the next statement's boxes are left to
        // answer.
        script.clear();
        script.answerMessage(1);
        type(c, "SELECT * FROM [Rows0]");
        c.btnReturn.button()->click();
        // The heads come from People although the statement read Rows0, whose only field is N: a
        // result without rows does not rewrite row 0.
        EXPECT_EQ(gridLines(c.Grid1), std::vector<std::string>{"Id\tName"});
        EXPECT_EQ(c.Grid1.FixedRows(), 0);
    });
}

TEST_F(ConsoleTest, EachCellIsFormattedByItsFieldTypeAndATabSpreadsOverTheNextCells) {
    withConsole([&](tbrksql& c) {
        type(c, "SELECT * FROM [Kinds]");
        c.btnReturn.button()->click();
        ASSERT_EQ(c.Grid1.Rows(), 3);
        // The tab in Name moves "right" into the Notes column, in place of "a memo". That missing
        // memo is the proof, since gridLines would print an unsplit cell the same way. In the
        // second record only Flag has a value, so nine empty cells follow "False".
        EXPECT_EQ(
            gridLines(c.Grid1),
            (std::vector<std::string>{
                "Flag\tSmall\tWhole\tCount\tMoney\tRatio\tAmount\tWhen\tName\tNotes",
                "True\t7\t-1,234\t1,234,567\t1,234.50\t3\t9,876,543\t05 Mar 2026\tleft\tright",
                "False\t\t\t\t\t\t\t\t\t",
            }));
        // The widths follow the field types in column order and not the contents: Notes keeps its
        // 1500 although it shows text that came from Name.
        const double widths[] = {450, 450, 800, 800, 800, 800, 800, 1000, 1200, 1500};
        for (int col = 0; col < 10; ++col)
            EXPECT_NEAR(c.Grid1.ColWidth(col), widths[col], 15) << col;
        // Close Recordset (Escape: the window's cancel button): one row, two columns, hidden;
        // the next listing refills the same grid.
        QTest::keyClick(c.sqlText.plainEdit(), Qt::Key_Escape);
        EXPECT_FALSE(c.Grid1.Visible());
        EXPECT_FALSE(c.btnClose.Visible());
        EXPECT_EQ(c.Grid1.Rows(), 1);
        EXPECT_EQ(c.Grid1.Cols(), 2);
        EXPECT_EQ(c.Grid1.FixedRows(), 0);
        type(c, "SELECT * FROM [People]");
        c.btnReturn.button()->click();
        EXPECT_EQ(gridLines(c.Grid1), (std::vector<std::string>{"Id\tName", "1\tAnn", "2\tBob"}));
    });
}

TEST_F(ConsoleTest, ReturnOfABadStatementShowsTheErrorBoxAndLeavesRowZero) {
    withConsole([&](tbrksql& c) {
        // A good listing comes first, so the grid is visible and holds records that the failing
        // statements then have to reduce to row 0.
        type(c, "SELECT * FROM [People]");
        c.btnReturn.button()->click();
        // An unknown table, a statement that returns no records, and a word that is not SQL. The
        // DELETE matters most: Return must refuse it without running it.
        for (const char* sql : {"SELECT * FROM [NoSuchTable]", "DELETE * FROM [People]", "SELEC"}) {
            SCOPED_TRACE(sql);
            script.clear();
            script.answerMessage(1);
            type(c, sql);
            c.btnReturn.button()->click();
            ASSERT_EQ(script.messages().size(), 1u);
            EXPECT_EQ(script.messages()[0].text,
                      errorBox("return rows", Err().Description, Err().Number));
            EXPECT_EQ(c.Grid1.Rows(), 1);
            EXPECT_EQ(c.Grid1.FixedRows(), 0);
            EXPECT_TRUE(c.Grid1.Visible()) << "shown as it was";
            EXPECT_FALSE(c.cWorking.Visible());
            // The pointer has to be reset on the error path too, or the application would keep the
            // waiting pointer.
            EXPECT_EQ(ui::Screen::MousePointer(), ui::pointer::Default);
            EXPECT_FALSE(c.Rs.has_value());
        }
    });
    // Ann's row is looked for in the open database, after all three statements have failed.
    const std::vector<std::string> rows = userRowsOf(*AppState.Db);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "People|1|Ann"), rows.end())
        << "the DELETE never ran";
}

// Statements in the console can add or drop tables; the main window's list is rebuilt afterwards,
// so every item carries the position of its own table again.
TEST_F(ConsoleTest, TheTableListIsRebuiltAfterTheConsoleCloses) {
    // Selects an item first, so that the later check for a ListIndex of -1 shows that the rebuild
    // dropped the selection.
    clickTable("Rows0");
    // The step changes the tables through the engine and types nothing, so the rebuild has to come
    // from closing the console and not from running a statement.
    withConsole([&](tbrksql&) {
        AppState.Db->TableDefs().Delete("Rows0");
        Database db = *AppState.Db;
        makeTable(db, "Added", {{"X", 4, 0}}, {});
    });
    // FindStringExact gives -1 for a name that is not in the list.
    EXPECT_EQ(form->List1.FindStringExact("Rows0"), -1);
    EXPECT_GE(form->List1.FindStringExact("Added"), 0);
    EXPECT_EQ(form->List1.ListIndex(), -1);
    // ItemData is an index into TableDefs, which also counts system tables. Deleting Rows0 can
    // shift the tables after it, so an old index would name the wrong table or none.
    const TableDefs defs = AppState.Db->TableDefs();
    for (int i = 0; i < form->List1.ListCount(); ++i)
        EXPECT_EQ(defs[form->List1.ItemData(i)].Name(), form->List1.List(i));
}

TEST_F(ConsoleTest, ScreenshotOfAListing) {
    withConsole([&](tbrksql& c) {
        type(c, "SELECT * FROM [Kinds]");
        c.btnReturn.button()->click();
        // Lets Qt handle the pending layout and paint events, so the grab shows the filled grid.
        QApplication::processEvents();
        const std::string shot = saveScreenshot(c.window().grab().toImage(), "console_listing");
        // Shows only that an image of some size was written, not what is in it. file_size throws
        // if the file does not exist.
        EXPECT_GT(std::filesystem::file_size(shot), 1000u);
    });
}

}  // namespace
}  // namespace tabrook::testing

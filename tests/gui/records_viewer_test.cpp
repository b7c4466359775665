// The record viewer on real tables: loading (caption, place, rows, limits), the three modes and
// what each enables, scrolling with 10 and 15 fields, navigation with its beeps, keys, Escape
// with and without the add panel, a long Memo, and loads that fail.
#include <QClipboard>

#include "records/tagged_controls.h"
#include "records/viewer_query.h"
#include "shell/table_browser.h"
#include "tests/gui/records_fixture.h"
#include "ui/colors.h"
#include "ui/screen.h"
#include "ui/text_box_locked.h"
#include "ui/window_buttons.h"

namespace tabrook::testing {
namespace {

// Box numbers in the tests below follow this order: 1 is Name, 2 is Age. Box 0 is the counter,
// which is never enabled for typing.
std::vector<FieldSpec> peopleFields() {
    return {{"Id", 4, 4, fieldattr::AutoIncrement},
            {"Name", 10, 20},
            {"Age", 3, 2},
            {"Born", 8, 8},
            {"Paid", 5, 8}};
}

// Ids are left null for the engine to number 1 to 3. Paid is given in ten-thousandths, so 125000
// is 12.5, and the .5 in Carol's date is noon. The names are out of alphabetical order on purpose,
// so that stored order and sorted order can be told apart.
std::vector<Row> peopleRows() {
    auto row = [](const char* name, int16_t age, double born, int64_t paid) {
        return Row{Value(), Value::text(name), Value::integer(age), Value::date({born}),
                   Value::currency({paid})};
    };
    return {row("Carol", 41, 30000.5, 125000), row("Alice", 30, 29000, 10000),
            row("Bob", 35, 31000.25, 99)};
}

// Tests fill this with a bare list of booleans, so the order of the members matters: first, last,
// page up, page down, update, remove.
struct Enabled {
    bool first, last, pgUp, pgDn, update, remove;
};

// Checks the six buttons that depend on the mode, and also that Close, Print, Add and btnAddNo
// stay enabled whatever the mode. A call with six false values therefore still expects four usable
// buttons.
void expectButtons(RecView& v, Enabled e) {
    EXPECT_EQ(v.First_Btn.Enabled(), e.first);
    EXPECT_EQ(v.Last_Btn.Enabled(), e.last);
    EXPECT_EQ(v.PgUp_Btn.Enabled(), e.pgUp);
    EXPECT_EQ(v.PgDn_Btn.Enabled(), e.pgDn);
    EXPECT_EQ(v.Update_Btn.Enabled(), e.update);
    EXPECT_EQ(v.Remove_Btn.Enabled(), e.remove);
    for (ui::CommandButton* always : {&v.Close_Btn, &v.Print_Btn, &v.Add_Btn, &v.btnAddNo})
        EXPECT_TRUE(always->Enabled()) << always->Name();
}

TEST_F(RecViewTest, LoadsTheFirstRecordWithOneRowPerFieldSizedByType) {
    makeTable("People", peopleFields(), peopleRows());
    view("People", -1, [&](RecView& v) {
        EXPECT_EQ(v.Caption(), "View Records in People Table");
        EXPECT_FALSE(ui::HasMinButton(v) || ui::HasMaxButton(v));
        EXPECT_DOUBLE_EQ(v.Left(), (ui::Screen::Width() - v.Width()) / 2);
        EXPECT_DOUBLE_EQ(v.Top(), (ui::Screen::Height() - v.Height()) / 2 + 50);
        ASSERT_EQ(v.FieldCount(), 5);
        const char* names[] = {"Id", "Name", "Age", "Born", "Paid"};
        const int widths[] = {1100, 3250, 900, 2000, 1800};
        // Name's limit is its declared size of 20. The limits of 9, 19 and 21 belong to the
        // integer, date and currency boxes and do not come from the field sizes 2, 8 and 8.
        const int limits[] = {0, 20, 9, 19, 21};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(v.cName[i]->Caption(), names[i]);
            // Rows are 340 apart and a label sits 45 lower than its box. In row 4 the label is at
            // 90 + 1360 = 1450 and the box at 1405.
            EXPECT_DOUBLE_EQ(v.cName[i]->Top(), 90 + 340 * i);
            EXPECT_DOUBLE_EQ(v.tValue[i]->Top(), 45 + 340 * i);
            EXPECT_DOUBLE_EQ(v.tValue[i]->Width(), widths[i]);
            EXPECT_EQ(v.tValue[i]->MaxLength(), limits[i]);
            EXPECT_EQ(v.tValue[i]->TabIndex(), i);
            EXPECT_EQ(v.tValue[i]->widget()->parentWidget(), v.pView.widget());
        }
        // The counter's tag lacks the word "Field" that the editable boxes carry, and its box is
        // disabled.
        EXPECT_EQ(v.tValue[0]->Tag(), "Clr");
        EXPECT_FALSE(v.tValue[0]->Enabled());
        EXPECT_EQ(v.tValue[1]->Tag(), "Field Clr");
        EXPECT_EQ(boxTexts(v),
                  (std::vector<std::string>{"1", "Carol", "41", "1982-02-18 12:00:00", "12.5"}));
        EXPECT_EQ(v.cRcount.Caption(), "Records 3");
        EXPECT_EQ(v.FormMess.Caption(), "Editing Current Record...");
        EXPECT_EQ(v.ViewMode, 2);
        expectButtons(v, {true, true, true, true, false, true});
        EXPECT_EQ(v.VScroll1.Max(), 4);
        EXPECT_EQ(ui::Screen::MousePointer(), ui::pointer::Default);
    });
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(RecViewTest, AnEmptyTableOpensInModeOneWithGreyBoxesAndOnlyTheFourButtons) {
    makeTable("People", peopleFields(), {});
    view("People", -1, [&](RecView& v) {
        EXPECT_EQ(v.ViewMode, 1);
        EXPECT_EQ(v.FormMess.Caption(), "Table is empty...");
        EXPECT_EQ(v.cRcount.Caption(), "Records 0");
        expectButtons(v, {false, false, false, false, false, false});
        // The loop starts at 1 because the counter's box is disabled too but does not turn grey,
        // which is checked separately after it.
        for (int i = 1; i < v.FieldCount(); ++i) {
            EXPECT_FALSE(v.tValue[i]->Enabled());
            EXPECT_EQ(v.tValue[i]->BackColor(), ui::color::SystemGrayText);
            EXPECT_EQ(v.tValue[i]->Text(), "");
        }
        EXPECT_NE(v.tValue[0]->BackColor(), ui::color::SystemGrayText);  // the counter's box
        // Add: mode 3; First goes back to mode 1; Page Down there does nothing.
        v.Add_Btn.button()->click();
        EXPECT_EQ(v.FormMess.Caption(), "Entering New Record...");
        expectButtons(v, {true, false, false, false, true, false});
        EXPECT_TRUE(v.tValue[1]->Enabled());
        EXPECT_EQ(v.tValue[1]->BackColor(), ui::color::White);
        EXPECT_FALSE(v.tValue[0]->Enabled());
        // Page Down is ignored while a new record is being entered: the mode stays 3, and the
        // count at the end of the test shows that it does not beep either.
        press(v, 1, Qt::Key_PageDown);
        EXPECT_EQ(v.ViewMode, 3);
        v.First_Btn.button()->click();
        EXPECT_EQ(v.FormMess.Caption(), "Table is empty...");
    });
    EXPECT_EQ(script.beeps(), 0);
}

TEST_F(RecViewTest, ModeThreeEmptiesTheBoxesAndFirstReturnsToTheFirstRecord) {
    makeTable("People", peopleFields(), peopleRows());
    view("People", -1, [&](RecView& v) {
        // Moving to the second record first matters: First must then show Carol, the first record,
        // and not Alice, the one Add was clicked on.
        v.PgDn_Btn.button()->click();
        v.Add_Btn.button()->click();
        EXPECT_EQ(v.ViewMode, 3);
        EXPECT_EQ(boxTexts(v), std::vector<std::string>(5, ""));
        EXPECT_FALSE(v.tValue[0]->Enabled());
        expectButtons(v, {true, false, false, false, true, false});
        EXPECT_EQ(v.cRcount.Caption(), "Records 3");
        v.First_Btn.button()->click();
        EXPECT_EQ(v.ViewMode, 2);
        EXPECT_EQ(v.tValue[1]->Text(), "Carol");
    });
}

TEST_F(RecViewTest, NavigationWalksTheRecordsAndBeepsAtBothEnds) {
    makeTable("People", peopleFields(), peopleRows());
    view("People", -1, [&](RecView& v) {
        // Moving past either end beeps once and leaves the record and mode as they were. The beep
        // count is cumulative over the whole test, so each check counts the earlier beeps as well.
        v.PgUp_Btn.button()->click();  // on the first record
        EXPECT_EQ(script.beeps(), 1);
        EXPECT_EQ(v.tValue[1]->Text(), "Carol");
        v.PgDn_Btn.button()->click();
        EXPECT_EQ(v.tValue[1]->Text(), "Alice");
        v.Last_Btn.button()->click();
        EXPECT_EQ(v.tValue[1]->Text(), "Bob");
        v.PgDn_Btn.button()->click();  // on the last record
        EXPECT_EQ(script.beeps(), 2);
        EXPECT_EQ(v.tValue[1]->Text(), "Bob");
        EXPECT_EQ(v.ViewMode, 2);
        // The keys run the same handlers, and the box never sees them.
        press(v, 2, Qt::Key_PageUp);
        EXPECT_EQ(v.tValue[1]->Text(), "Alice");
        // From Alice the first key press reaches Carol and the second has nowhere to go, so the
        // two add exactly one beep.
        press(v, 2, Qt::Key_PageUp);
        press(v, 2, Qt::Key_PageUp);
        EXPECT_EQ(script.beeps(), 3);
        EXPECT_EQ(v.tValue[1]->Text(), "Carol");
        press(v, 2, Qt::Key_PageDown);
        EXPECT_EQ(v.tValue[1]->Text(), "Alice");
        v.First_Btn.button()->click();
        EXPECT_EQ(v.tValue[1]->Text(), "Carol");
    });
}

TEST_F(RecViewTest, WithAFieldSelectedTheRecordsComeInThatFieldsOrder) {
    makeTable("People", peopleFields(), peopleRows());
    // Clicking field 1 before opening the viewer sorts by Name. Without a selected field the same
    // rows come as Carol, Alice, Bob.
    view("People", 1, [&](RecView& v) {
        std::vector<std::string> names;
        // The loop clicks Page Down after each name is read, so the last click happens on the
        // final record and only beeps.
        for (int k = 0; k < 3; ++k, v.PgDn_Btn.button()->click())
            names.push_back(v.tValue[1]->Text());
        EXPECT_EQ(names, (std::vector<std::string>{"Alice", "Bob", "Carol"}));
    });
}

TEST_F(RecViewTest, TypingAPrintableCharacterEnablesUpdateButEnterBackspaceAndPasteDoNot) {
    makeTable("People", peopleFields(), peopleRows());
    view("People", -1, [&](RecView& v) {
        press(v, 1, Qt::Key_Return);
        ASSERT_NE(v.ActiveControl(), nullptr);
        EXPECT_EQ(v.ActiveControl()->Name(), "tValue(2)");  // Enter moved on like Tab
        EXPECT_FALSE(v.Update_Btn.Enabled());
        // Dropping the selection makes Backspace remove one character, turning "41" into "4". With
        // the whole text still selected it would empty the box.
        v.tValue[2]->lineEdit()->end(false);  // the Tab selected the whole text
        press(v, 2, Qt::Key_Backspace);
        EXPECT_EQ(v.tValue[2]->Text(), "4");
        EXPECT_FALSE(v.Update_Btn.Enabled());
        // Pasting changes the text to "47" and still leaves Update disabled, so it is the typed
        // printable character and not the changed text that enables it. The "x" below shows this.
        QApplication::clipboard()->setText("7");
        focusBox(v, 2);
        QTest::keyClick(v.tValue[2]->widget(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(v.tValue[2]->Text(), "47");
        EXPECT_FALSE(v.Update_Btn.Enabled());
        typeInto(*v.tValue[1], "x");
        EXPECT_TRUE(v.Update_Btn.Enabled());
    });
}

// The positions are applied one after another to the same viewer, so each result depends on the
// position before it.
struct ScrollCase {
    int fields;
    std::vector<std::pair<int, int>> positionAndTopRow;  // scroll position, the row now at the top
};

class RecViewScrollTest : public RecViewTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(RecViewScrollTest, RowsMoveOneRowPerUnitWhileTenRowsRemain) {
    const ScrollCase& c = GetParam();
    std::vector<FieldSpec> fields;
    Row row;
    // Each field is a plain integer holding its own index, so only the number of rows differs
    // between the cases.
    for (int i = 0; i < c.fields; ++i) {
        fields.push_back({"F" + std::to_string(i), 3, 2});
        row.push_back(Value::integer(static_cast<int16_t>(i)));
    }
    makeTable("Wide", fields, {row});
    view("Wide", -1, [&](RecView& v) {
        EXPECT_EQ(v.VScroll1.Max(), c.fields - 1);
        for (auto [position, topRow] : c.positionAndTopRow) {
            v.VScroll1.setValue(position);
            // RowOffset follows the scroll bar even where the rows stay put: at position 9 with 10
            // fields it is -9 while row 0 is still at the top.
            EXPECT_EQ(v.RowOffset, -position);
            for (int i = 0; i < c.fields; ++i) {
                // With row 5 at the top, row 7 is two rows down: its label is at 2 * 340 + 90 =
                // 770 and its box at 725. Rows above the top get negative positions.
                EXPECT_DOUBLE_EQ(v.cName[i]->Top(), (i - topRow) * 340 + 90)
                    << position << " row " << i;
                EXPECT_DOUBLE_EQ(v.tValue[i]->Top(), (i - topRow) * 340 + 45)
                    << position << " row " << i;
            }
        }
        // Another record or mode keeps the scroll position.
        v.Add_Btn.button()->click();
        v.First_Btn.button()->click();
        EXPECT_EQ(v.RowOffset, -c.positionAndTopRow.back().first);
    });
}

// With 15 fields the last useful top row is 15 - 10 = 5, and with 10 fields it is 0. Positions
// past that leave the rows where they are instead of moving them to the limit: going from 5 to 6
// keeps row 5 on top, but going from 0 to 9 keeps row 0.
INSTANTIATE_TEST_SUITE_P(
    TenAndFifteenFields, RecViewScrollTest,
    ::testing::Values(ScrollCase{10, {{3, 0}, {9, 0}, {0, 0}}},
                      ScrollCase{15, {{1, 1}, {5, 5}, {6, 5}, {14, 5}, {2, 2}, {0, 0}}},
                      // A jump straight from 0 beyond the last place moves nothing.
                      ScrollCase{15, {{9, 0}, {4, 4}}}));

TEST_F(RecViewTest, EscapeClosesTheAddPanelFirstAndThenTheViewer) {
    makeTable("People", peopleFields(), peopleRows());
    view("People", -1, [&](RecView& v) {
        v.btnAddNo.button()->click();
        ASSERT_TRUE(v.paAddNo.Visible());
        press(v, 1, Qt::Key_Escape);
        EXPECT_FALSE(v.paAddNo.Visible());
        EXPECT_FALSE(v.IsUnloaded());
        // The second Escape unloads the viewer during the step. view() checks IsUnloaded()
        // afterwards and so does not click Close on it.
        press(v, 1, Qt::Key_Escape);
        EXPECT_TRUE(v.IsUnloaded());
    });
}

TEST_F(RecViewTest, AMemoOfFortyThousandCharactersShowsItsFirstThirtyThousandReadOnly) {
    std::string memo;
    for (int i = 0; i < 40000; ++i) memo += static_cast<char>('a' + i % 26);
    // Replacing two one-byte letters with two two-byte ones keeps 40000 characters but makes 40002
    // bytes. The first "é" takes bytes 29999 and 30000, so the first 30000 characters are 30001
    // bytes long. A cut counted in bytes would split that character.
    memo.replace(29999, 2, "éé");  // a character that is two bytes long straddles the cut
    makeTable(
        "Notes", {{"Title", 10, 10}, {"Body", 12}},
        {{Value::text("long"), Value::text(memo)}, {Value::text("short"), Value::text("brief")}});
    view("Notes", -1, [&](RecView& v) {
        const QString shown = v.tValue[1]->lineEdit()->text();
        EXPECT_EQ(shown.size(), 30000);
        EXPECT_EQ(v.tValue[1]->Text(), memo.substr(0, 30001));  // up to the first "é" (2 bytes)
        EXPECT_TRUE(ui::Locked(*v.tValue[1]));
        EXPECT_NE(ui::ToolTip(*v.tValue[1]).find("30,000"), std::string::npos);
        // The locked box must swallow the key completely: neither the text nor the Update button
        // may change.
        typeInto(*v.tValue[1], "z");
        EXPECT_EQ(v.tValue[1]->Text(), memo.substr(0, 30001));
        EXPECT_FALSE(v.Update_Btn.Enabled());
        retype(*v.tValue[0], "longer");  // an Update of another field keeps the whole Memo
        v.Update_Btn.button()->click();
        v.PgDn_Btn.button()->click();
        EXPECT_EQ(v.tValue[1]->Text(), "brief");
        // The lock belongs to the record and not to the box, so it has to be lifted when a record
        // with a short Memo is shown.
        EXPECT_FALSE(ui::Locked(*v.tValue[1]));
    });
    const auto rows = tableTexts("Notes");
    EXPECT_EQ(rows[0][0], "longer");
    // The box held only the first part of the Memo, so this comparison fails if Update writes that
    // shortened text back to the table.
    EXPECT_EQ(rows[0][1], memo);
}

TEST_F(RecViewTest, BinaryDataShowsItsSizeAndFirstBytesAndCannotBeTyped) {
    std::vector<uint8_t> bytes(40);
    // Multiples of 7 make each byte recognisable by its place: the sixteenth and last one shown is
    // 15 * 7 = 105, or 69 in hex. The other 24 bytes are replaced by the dots.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    makeTable(
        "Blobs", {{"Name", 10, 10}, {"Data", 11}},
        {{Value::text("a"), Value::binary(bytes)}, {Value::text("b"), Value::binary({0xAB})}});
    view("Blobs", -1, [&](RecView& v) {
        EXPECT_EQ(v.tValue[1]->Text(),
                  "40 bytes: 00 07 0E 15 1C 23 2A 31 38 3F 46 4D 54 5B 62 69 ...");
        EXPECT_TRUE(ui::Locked(*v.tValue[1]));
        v.PgDn_Btn.button()->click();
        EXPECT_EQ(v.tValue[1]->Text(), "1 byte: AB");
        v.Add_Btn.button()->click();
        // Unlike the long Memo's lock, this one also holds for a new record, where the box is
        // empty.
        EXPECT_TRUE(ui::Locked(*v.tValue[1]));
    });
}

TEST_F(RecViewTest, WithoutASelectedTableTheLoadReportsAndTheViewerDoesNotOpen) {
    makeTable("People", peopleFields(), peopleRows());
    clickTable("People");
    // Rebuilding the list separates two states that normally go together: a table name is still
    // remembered, but no item is selected. The load must notice the missing selection and stop.
    FillTableList(*form);  // rebuilt: no item selected, TableName kept
    script.answerMessage(1);
    form->View_Op.action()->trigger();  // no modal step: the viewer never shows
    const auto boxes = script.messages();
    ASSERT_EQ(boxes.size(), 1u);
    // The 50 characters are 28 for the first line, 2 for the line break and 20 for the section
    // name. The details after them are not checked.
    EXPECT_EQ(boxes[0].text.substr(0, 50), "Please note the following...\r\nin section form load");
    // The pointer must be back to normal after a failed load too, not only after a successful one.
    EXPECT_EQ(ui::Screen::MousePointer(), ui::pointer::Default);
}

TEST(ViewerQueryTest, NamesGoBetweenBracketsAndANameHoldingABracketIsRefused) {
    // An empty field name leaves out the ORDER BY part. The trailing space belongs to the expected
    // text in both forms.
    EXPECT_EQ(ViewerQuery("Order Lines", ""), "SELECT * FROM [Order Lines] ");
    EXPECT_EQ(ViewerQuery("T", "Unit Price"), "SELECT * FROM [T] ORDER BY [Unit Price] ");
    // One pair has the bracket in the table name and the other in the field name, so both are
    // checked. A "]" inside a name would end the bracketed name early and change the statement.
    for (auto [table, field] : {std::pair{"Odd]Name", ""}, std::pair{"T", "a]b"}}) {
        try {
            ViewerQuery(table, field);
            ADD_FAILURE() << table << " / " << field << " was accepted";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.number, 3125);
            EXPECT_NE(e.text.find("holds \"]\""), std::string::npos) << e.text;
        }
    }
}

// The match is on plain substrings and not on whole words, so "Field" is found inside "xFIELDx".
// Tags must therefore not contain one of these words by accident.
TEST(TaggedControlsTest, WordsAreFoundAnywhereInTheTagIgnoringCase) {
    EXPECT_TRUE(TagHolds("Field Clr", "clr"));
    EXPECT_TRUE(TagHolds("xFIELDx", "Field"));
    EXPECT_FALSE(TagHolds("Clr", "Field"));
    EXPECT_FALSE(TagHolds("", "Clr"));
}

}  // namespace
}  // namespace tabrook::testing

// Add New Index (AddIdx) and Remove Current Index through the main window on real files: the
// dialog's buttons and lamps, the field-list text with its order marks, the flags handed to the
// engine, a refused index still closing the window, and the index grid refilled.
#include <QTest>

#include "schema/add_idx.h"
#include "tests/gui/gui_helpers.h"
#include "tests/gui/schema_fixture.h"

namespace tabrook::testing {
namespace {

// Adds and removes indexes through the main window's menu and compares the index grid with what
// the file holds afterwards. addIndex() queues a step for the modal dialog and triggers the
// command; inside the step, pick() moves fields into the new index and the test clicks Save or
// Cancel. After the dialog has gone, gridNames() shows whether the grid was refilled, and reopen()
// closes the window's database, checks the file and opens it for a direct look at the indexes.
class IndexesTest : public SchemaTest {
  protected:
    // Needs a table selected beforehand. It returns after the dialog has closed, so a step may
    // capture the caller's locals by reference.
    void addIndex(const std::function<void(AddIdx&)>& step) {
        script.onModal([step](ui::Form& f) { step(static_cast<AddIdx&>(f)); });
        form->TableMenu_Click();
        form->AddIndex_Op.action()->trigger();
    }
    // Row 0 holds the headings, so the names start at row 1.
    std::vector<std::string> gridNames() const {
        std::vector<std::string> names;
        for (int r = 1; r < form->Grid1.Rows(); ++r) names.push_back(form->Grid1.TextMatrix(r, 0));
        return names;
    }
};

// The button passed in decides the order: AddA_Btn adds the field ascending, AddD_Btn descending.
// The list item is clicked first because both buttons are disabled until a field is selected.
void pick(AddIdx& d, const std::string& field, ui::CommandButton& button) {
    const int index = d.List1.FindStringExact(field);
    ASSERT_GE(index, 0) << field;
    clickListItem(d.List1, index);
    button.button()->click();
}

TEST_F(IndexesTest, DialogButtonsLampsAndSaveRule) {
    openShop();
    select("People");
    addIndex([](AddIdx& d) {
        EXPECT_EQ(d.Caption(), "Add Index to People Table");
        EXPECT_EQ(d.List1.ListCount(), 12);
        EXPECT_EQ(d.List1.List(2), "City");
        for (auto* b : {&d.AddA_Btn, &d.AddD_Btn, &d.Remove_Btn, &d.Save_Btn})
            EXPECT_FALSE(b->Enabled());
        EXPECT_FALSE(d.LampOn(d.Unique_Light));
        EXPECT_FALSE(d.LampOn(d.Primary_Light));
        d.tName.SetFocus();
        // Seventeen letters are typed as key presses and the last two, P and Q, are dropped.
        QTest::keyClicks(d.tName.widget(), "ABCDEFGHIJKLMNOPQ");
        EXPECT_EQ(d.tName.Text(), "ABCDEFGHIJKLMNO") << "at most 15 characters";
        // A name alone is not enough: Save also needs at least one field in List2.
        EXPECT_FALSE(d.Save_Btn.Enabled());
        pick(d, "City", d.AddA_Btn);
        EXPECT_TRUE(d.AddD_Btn.Enabled());
        EXPECT_TRUE(d.Save_Btn.Enabled());
        EXPECT_EQ(d.List1.ListCount(), 12) << "the field stays in the table's list";
        d.Unique_Light.Click();
        EXPECT_TRUE(d.LampOn(d.Unique_Light));
        // The caption beside the lamp switches the same state, so this click undoes the one on the
        // lamp.
        d.cUnique.Click();
        EXPECT_FALSE(d.LampOn(d.Unique_Light));
        d.cPrimary.Click();
        EXPECT_TRUE(d.LampOn(d.Primary_Light));
        EXPECT_FALSE(d.LampOn(d.Unique_Light)) << "the lamps are independent";
        EXPECT_TRUE(d.Save_Btn.Enabled()) << "lamps do not touch Save";
        d.tName.setText("");
        EXPECT_FALSE(d.Save_Btn.Enabled());
        // The name is put back so that the empty field list is the one reason left for Save to go
        // off again.
        d.tName.setText("ByCity");
        clickListItem(d.List2, 0);
        EXPECT_TRUE(d.Remove_Btn.Enabled());
        d.Remove_Btn.button()->click();
        EXPECT_EQ(d.List2.ListCount(), 0);
        EXPECT_FALSE(d.Save_Btn.Enabled());
        d.Cancel_Btn.button()->click();
    });
    EXPECT_EQ(gridNames(), (std::vector<std::string>{"City", "PrimaryKey"}))
        << "refilled, unchanged";
    Database db = reopen();
    EXPECT_EQ(db.TableDefs()["People"].Indexes().Count(), 2);
    db.Close();
}

// "--> Dec" marks the field descending: City ascending and Amount descending give +City;-Amount.
TEST_F(IndexesTest, SavedIndexHasTheFieldsInOrderWithTheirMarksAndFlags) {
    openShop();
    select("People");
    addIndex([](AddIdx& d) {
        d.tName.setText("CityAmount");
        // The order of the picks is the order of the fields in the index, which the saved field
        // list must keep.
        pick(d, "City", d.AddA_Btn);
        pick(d, "Amount", d.AddD_Btn);
        EXPECT_EQ(d.List2.List(0), "+City");
        EXPECT_EQ(d.List2.List(1), "-Amount");
        d.Unique_Light.Click();
        d.Save_Btn.button()->click();
        EXPECT_TRUE(d.IsUnloaded());
    });
    EXPECT_TRUE(script.messages().empty());
    // The heading row plus three indexes, the new one sorted between City and PrimaryKey.
    ASSERT_EQ(form->Grid1.Rows(), 4);
    EXPECT_EQ(form->Grid1.TextMatrix(1, 0), "City");
    EXPECT_EQ(form->Grid1.TextMatrix(2, 0), "CityAmount");
    EXPECT_EQ(form->Grid1.TextMatrix(2, 1), "+City;-Amount");
    EXPECT_EQ(form->Grid1.TextMatrix(2, 2), "Yes");
    EXPECT_EQ(form->Grid1.TextMatrix(2, 3), "No");
    Database db = reopen();
    const Index index = db.TableDefs()["People"].Indexes()["CityAmount"];
    // The second member is true for a descending field, matching the - mark on Amount.
    EXPECT_EQ(index.FieldList(), (std::vector<IndexField>{{"City", false}, {"Amount", true}}));
    EXPECT_TRUE(index.Unique());
    EXPECT_FALSE(index.Primary());
    db.Close();
}

// Each case passes the dialog's own Save rule and is refused by the engine. The dialog unloads all
// the same, unlike AddFld, which stays open with its text.
TEST_F(IndexesTest, RefusedIndexStillClosesTheWindow) {
    openShop();
    select("People");
    struct Case {
        const char* what;
        std::function<void(AddIdx&)> fill;
        int number;
    };
    const Case cases[] = {
        {"a field twice",
         [](AddIdx& d) {
             // The opposite order marks do not make these two different fields; the repeated name
             // is refused.
             pick(d, "Name", d.AddA_Btn);
             pick(d, "Name", d.AddD_Btn);
         },
         3191},
        {"a second primary key",
         [](AddIdx& d) {
             // makeShop() has already given People a primary key on id.
             pick(d, "Name", d.AddA_Btn);
             d.Primary_Light.Click();
         },
         3283},
        {"duplicate values in a unique index",
         [](AddIdx& d) {
             // The three rows hold True, False and False, so the second False breaks uniqueness.
             pick(d, "Flag", d.AddA_Btn);
             d.Unique_Light.Click();
         },
         3022},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the previous case's message, so that the count of 1 and messages()[0] below belong
        // to this case.
        script.clear();
        script.answerMessage(ui::mb::Ok);
        addIndex([&](AddIdx& d) {
            d.tName.setText("Refused");
            c.fill(d);
            d.Save_Btn.button()->click();
            EXPECT_TRUE(d.IsUnloaded());
        });
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_TRUE(isErrorBox(script.messages()[0], "save btn", c.number))
            << script.messages()[0].text;
        EXPECT_EQ(gridNames(), (std::vector<std::string>{"City", "PrimaryKey"}));
    }
    Database db = reopen();
    EXPECT_EQ(db.TableDefs()["People"].Indexes().Count(), 2);
    db.Close();
}

TEST_F(IndexesTest, RemoveCurrentIndexAsksForTheSelectedRowsName) {
    openShop();
    select("People");
    // The question must name the index even though the click lands in column 2, not on the name in
    // column 0.
    clickGridCell(form->Grid1, 1, 2);  // the City row, clicked on its Unique cell
    form->TableMenu_Click();
    EXPECT_TRUE(form->RemoveIndex_Op.Enabled());
    script.answerMessage(ui::mb::No);
    form->RemoveIndex_Op.action()->trigger();
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text, "Delete City index ?");
    EXPECT_EQ(script.messages()[0].style, 36);
    EXPECT_EQ(script.messages()[0].title, "Tabrook");
    EXPECT_EQ(gridNames(), (std::vector<std::string>{"City", "PrimaryKey"}));
    // The row is not clicked again: after a No the selection still stands, and the second trigger
    // acts on City.
    script.answerMessage(ui::mb::Yes);
    form->RemoveIndex_Op.action()->trigger();
    EXPECT_EQ(gridNames(), std::vector<std::string>{"PrimaryKey"});
    Database db = reopen();
    EXPECT_EQ(db.TableDefs()["People"].Indexes().Count(), 1);
    // Removing an index must leave the rows as they were, values and order included.
    EXPECT_EQ(readRows(db, "People"), peopleRows());
    db.Close();
}

TEST_F(IndexesTest, IndexARelationshipUsesIsNotRemoved) {
    REQUIRE_FIXTURES();
    path = openFixture("indexTestV1997.mdb");
    select("Table1");
    int row = -1;
    // Grid row r is matched with index r - 1, which relies on the grid and the collection having
    // the same order. With several relationship indexes the last one is taken; with none, row
    // stays at -1 and the ASSERT stops the test.
    for (int r = 1; r < form->Grid1.Rows(); ++r)
        if (AppState.Db->TableDefs()["Table1"].Indexes()[r - 1].Foreign()) row = r;
    ASSERT_GT(row, 0) << "Table1 has a relationship index";
    clickGridCell(form->Grid1, row, 0);
    const std::vector<std::string> before = gridNames();
    // Yes answers the delete question and Ok the error box that follows, so the error is
    // messages()[1].
    script.answerMessage(ui::mb::Yes);
    script.answerMessage(ui::mb::Ok);
    form->TableMenu_Click();
    form->RemoveIndex_Op.action()->trigger();
    ASSERT_EQ(script.messages().size(), 2u);
    EXPECT_TRUE(isErrorBox(script.messages()[1], "remove index", 3303))
        << script.messages()[1].text;
    EXPECT_EQ(gridNames(), before);
}

}  // namespace
}  // namespace tabrook::testing

// Add New Table.. and Add New Field.. through AddFld on real files: the dialog's starting state,
// the type and size rules of Save, a table created by the first Save and grown by the next,
// auto-increment, a refused field keeping what was typed, and closing without a Save.
#include <QTest>

#include "schema/add_fld.h"
#include "tests/gui/schema_fixture.h"

namespace tabrook::testing {
namespace {

// Drives the add-field dialog from the main window's menu on a real database and then looks at the
// result in the window and in the file. Both helpers hand a step to the script before triggering
// the menu action, since the dialog is modal and the step has to run while it is open. Checks on
// the dialog therefore sit inside the step, and checks on lists, messages and the file come after
// the helper returns. reopen() closes the window's database, so window checks that need it come
// first.
class AddFieldTest : public SchemaTest {
  protected:
    // Works on the table selected in the main window, so select() has to come first. The cast is
    // unchecked: the step must meet an AddFld and no other form.
    void addFields(const std::function<void(AddFld&)>& step) {
        script.onModal([step](ui::Form& f) { step(static_cast<AddFld&>(f)); });
        form->TableMenu_Click();
        form->AddField_Op.action()->trigger();
    }
    // The name prompt comes before the dialog, so both answers are queued before the trigger.
    void newTable(const std::string& name, const std::function<void(AddFld&)>& step) {
        script.answerInput(name);
        script.onModal([step](ui::Form& f) { step(static_cast<AddFld&>(f)); });
        form->NewTable_Op.action()->trigger();
    }
};

// A failed ASSERT leaves only this function; the calling step carries on with the old type.
void choose(AddFld& d, const std::string& type) {
    const int index = d.cType.combo()->findText(QString::fromStdString(type));
    ASSERT_GE(index, 0) << type;
    // Picking the entry already showing is a real user action, but Qt reports no index change for
    // it. The activated signal is raised by hand so that the dialog still reacts.
    if (d.cType.ListIndex() == index)
        emit d.cType.combo()->activated(index);
    else
        d.cType.setListIndex(index);
}

// The size goes in last because choosing a type overwrites the box: Text puts 10 there, and 35 set
// earlier would be lost. The check on Save_Btn matters because click() on a disabled Qt button
// does nothing.
void save(AddFld& d, const std::string& name, const std::string& type,
          const std::string& size = "") {
    d.tName.setText(name);
    choose(d, type);
    if (!size.empty()) d.tSize.setText(size);
    ASSERT_TRUE(d.Save_Btn.Enabled()) << name;
    d.Save_Btn.button()->click();
}

TEST_F(AddFieldTest, DialogStartsEmptyAndFollowsTheTypeRules) {
    openShop();
    select("People");
    // Queued for the size warning that tSize_LostFocus raises near the end of the step.
    script.answerMessage(ui::mb::Ok);
    addFields([](AddFld& d) {
        EXPECT_EQ(d.Caption(), "Adding Fields to People Table");
        EXPECT_EQ(d.cType.ListIndex(), -1);
        EXPECT_EQ(d.cType.ListCount(), 11);
        EXPECT_EQ(d.cType.List(0), "Text");
        EXPECT_EQ(d.cType.List(10), "Memo");
        EXPECT_FALSE(d.Save_Btn.Enabled());
        EXPECT_FALSE(d.tSize.Enabled());
        EXPECT_EQ(d.tSize.Text(), "");
        EXPECT_TRUE(d.iAutoInc.Visible());
        EXPECT_EQ(d.iAutoInc.Text(), "Auto Inc  ");
        choose(d, "Text");
        EXPECT_EQ(d.tSize.Text(), "10");
        EXPECT_TRUE(d.tSize.Enabled());
        EXPECT_FALSE(d.iAutoInc.Visible());
        for (const char* type : {"Binary", "Memo"}) {
            choose(d, type);
            EXPECT_EQ(d.tSize.Text(), "0");
            EXPECT_FALSE(d.tSize.Enabled());
        }
        EXPECT_FALSE(d.Save_Btn.Enabled()) << "no name yet";
        d.tName.setText("Extra");
        EXPECT_FALSE(d.Save_Btn.Enabled()) << "Memo chosen first: the size box holds 0";
        // Same type as before, so this goes through the activated branch of choose().
        choose(d, "Memo");
        EXPECT_TRUE(d.Save_Btn.Enabled()) << "choosing the type again ignores the size";
        choose(d, "Long Integer");
        EXPECT_EQ(d.tSize.Text(), "4");
        EXPECT_TRUE(d.iAutoInc.Visible());
        d.tName.setText("");
        EXPECT_FALSE(d.Save_Btn.Enabled());
        choose(d, "Text");
        // 300 lies outside 1 to 255. The handler is called directly, and the single expected
        // message shows that closing adds no second one.
        d.tSize.setText("300");
        d.tSize_LostFocus();
        d.Close_Btn.button()->click();
    });
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Size 1 - 255"});
    EXPECT_EQ(script.messages()[0].style, 16);
}

TEST_F(AddFieldTest, NewTableIsCreatedByTheFirstSaveAndGrowsWithTheNext) {
    openShop();
    newTable("Orders", [](AddFld& d) {
        EXPECT_EQ(d.Caption(), "Creating Orders Table");
        EXPECT_EQ(AppState.FormArgs[0], "") << "the load empties the hand-over slots";
        d.iAutoInc.setValue(1);
        save(d, "OrderNo", "Long Integer");
        EXPECT_EQ(d.tName.Text(), "");
        EXPECT_EQ(d.cType.Text(), "Text");
        // Going back to Text after a Save leaves 0 here, not the 10 that choosing Text fills in.
        // The next save() chooses Text again and then sets 35.
        EXPECT_EQ(d.tSize.Text(), "0");
        EXPECT_TRUE(d.tSize.Enabled());
        EXPECT_FALSE(d.Save_Btn.Enabled());
        save(d, "Customer", "Text", "35");
        save(d, "Total", "Currency");
        EXPECT_EQ(d.Caption(), "Creating Orders Table");
        d.Close_Btn.button()->click();
    });
    // listedTables() does not sort, so this also checks the order shown in the window.
    EXPECT_EQ(listedTables(), (std::vector<std::string>{"Orders", "People", "Words"}));
    EXPECT_EQ(AppState.FormArgs[0], "");
    EXPECT_EQ(AppState.FormArgs[1], "");
    Database db = reopen();
    const Fields fields = db.TableDefs()["Orders"].Fields();
    ASSERT_EQ(fields.Count(), 3);
    // 17 is 16 + 1: Total, saved without auto-increment, has just the 1, so ticking iAutoInc
    // accounts for the 16.
    EXPECT_EQ(fields[0].Attributes(), 17);
    EXPECT_EQ(fields[1].Type(), 10);
    EXPECT_EQ(fields[1].Size(), 35);
    EXPECT_EQ(fields[2].Type(), 5);
    EXPECT_EQ(fields[2].Attributes(), 1);
    db.Close();
}

TEST_F(AddFieldTest, ClosingBeforeAnySaveCreatesNoTableAndAnEmptyNameOpensNothing) {
    openShop();
    newTable("Nothing", [](AddFld& d) { d.Close_Btn.button()->click(); });
    // Stands for a prompt left without a name. No modal step is queued because no dialog should
    // follow.
    script.answerInput(std::nullopt);
    form->NewTable_Op.action()->trigger();
    EXPECT_EQ(listedTables(), (std::vector<std::string>{"People", "Words"}));
    Database db = reopen();
    EXPECT_EQ(sortedTables(db), (std::vector<std::string>{"People", "Words"}));
    db.Close();
}

TEST_F(AddFieldTest, FieldsAppendedToATableWithRowsReadAsNull) {
    openShop();
    select("People");
    addFields([](AddFld& d) {
        save(d, "Phone", "Text", "20");
        save(d, "Visits", "Integer");
        d.Close_Btn.button()->click();
    });
    // People starts with 12 fields, so the new ones take indexes 12 and 13, both here and in the
    // rows read below.
    ASSERT_EQ(form->List2.ListCount(), 14);
    EXPECT_EQ(form->List2.List(12), "Phone\tText\t20\t2");
    EXPECT_EQ(form->List2.List(13), "Visits\tInteger\t2\t1");
    Database db = reopen();
    const auto rows = readRows(db, "People");
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) {
        EXPECT_TRUE(row[12].isNull());
        EXPECT_TRUE(row[13].isNull());
    }
    db.Close();
}

TEST_F(AddFieldTest, RefusedFieldKeepsWhatWasTyped) {
    openShop();
    script.answerEveryMessage(ui::mb::Ok);
    // The name is accepted at the prompt and refused at the Save, which is where the table gets
    // created. NewTableMode stays at -1 because that creation failed.
    newTable("bad.name", [](AddFld& d) {
        d.tName.setText("x");
        choose(d, "Integer");
        d.Save_Btn.button()->click();
        EXPECT_EQ(d.tName.Text(), "x");
        EXPECT_EQ(d.NewTableMode, -1);
        d.Close_Btn.button()->click();
    });
    select("People");
    addFields([](AddFld& d) {
        // People already has a City field, so the append is refused even though the type differs.
        d.tName.setText("City");
        choose(d, "Integer");
        d.Save_Btn.button()->click();
        EXPECT_EQ(d.tName.Text(), "City");
        d.Close_Btn.button()->click();
    });
    ASSERT_EQ(script.messages().size(), 2u);
    EXPECT_TRUE(isErrorBox(script.messages()[0], "save btn", 3125)) << script.messages()[0].text;
    EXPECT_TRUE(isErrorBox(script.messages()[1], "save btn", 3191)) << script.messages()[1].text;
    Database db = reopen();
    EXPECT_EQ(sortedTables(db), (std::vector<std::string>{"People", "Words"}));
    EXPECT_EQ(db.TableDefs()["People"].Fields().Count(), 12);
    db.Close();
}

}  // namespace
}  // namespace tabrook::testing

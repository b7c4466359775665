// Modify Field through ModFld on real files: the dialog as it opens for each kind of field, the
// conversions of the replaced field, Nulls kept Null in every field, every other value back
// unchanged through its text form, the failed copy that rolls back, and the refusals.
#include <QTest>

#include "schema/mod_fld.h"
#include "schema/replaced_value.h"
#include "schema/type_catalogue.h"
#include "tests/gui/schema_fixture.h"

namespace tabrook::testing {
namespace {

class ModifyFieldTest : public SchemaTest {
  protected:
    // Opens Modify Field.. on the selected field; `step` acts on the dialog.
    void modify(const std::function<void(ModFld&)>& step) {
        script.onModal([step](ui::Form& f) { step(static_cast<ModFld&>(f)); });
        form->TableMenu_Click();  // the menu drops down
        form->Modify_Op.action()->trigger();
    }
    // Changes the selected field to `type` (and `size` for Text), confirming with Yes.
    void modifyTo(const std::string& type, const std::string& size = "",
                  const std::string& name = "") {
        script.answerMessage(ui::mb::Yes);
        script.answerEveryMessage(ui::mb::Ok);
        modify([&](ModFld& d) {
            const int index = d.cType.combo()->findText(QString::fromStdString(type));
            ASSERT_GE(index, 0) << type << " is not offered";
            d.cType.setListIndex(index);
            if (!size.empty()) d.tSize.setText(size);
            if (!name.empty()) d.tName.setText(name);
            d.Modify_Btn.button()->click();
        });
    }
    std::vector<Value> column(Database& db, const std::string& table, int field) {
        std::vector<Value> values;
        for (const auto& row : readRows(db, table)) values.push_back(row[field]);
        return values;
    }
};

std::vector<std::string> offered(const ModFld& d) {
    std::vector<std::string> names;
    for (int i = 0; i < d.cType.ListCount(); ++i) names.push_back(d.cType.List(i));
    return names;
}

TEST_F(ModifyFieldTest, DialogOpensWithTheFieldsDefinition) {
    openShop();
    struct Case {
        int field;
        const char* type;
        const char* size;
        bool sizeEnabled, autoIncVisible, autoIncTicked, modifyEnabled;
        std::vector<std::string> offered;
    };
    const Case cases[] = {
        {1,
         "Text",
         "50",
         true,
         false,
         false,
         true,
         {"Text", "Integer", "Long Integer", "Currency", "Date/Time", "Boolean", "Single", "Double",
          "Memo"}},
        {0, "Long Integer", "4", false, true, true, true, {"Long Integer", "Currency", "Text"}},
        {9, "Byte", "1", false, false, false, true, {"Byte"}},
        {10, "Memo", "0", false, false, false, true, {"Memo", "Text"}},
        {7, "Boolean", "1", false, false, false, true, {"Boolean", "Integer", "Text"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        select("People", c.field);
        modify([&](ModFld& d) {
            EXPECT_EQ(d.Caption(), "Modify Field in People Table");
            EXPECT_EQ(d.cType.Text(), c.type);
            EXPECT_EQ(d.tSize.Text(), c.size);
            EXPECT_EQ(d.tSize.Enabled(), c.sizeEnabled);
            EXPECT_EQ(d.iAutoInc.Visible(), c.autoIncVisible);
            EXPECT_EQ(d.iAutoInc.Value() == 1, c.autoIncTicked);
            EXPECT_EQ(d.Modify_Btn.Enabled(), c.modifyEnabled);
            EXPECT_EQ(offered(d), c.offered);
            d.Cancel_Btn.button()->click();
        });
        EXPECT_EQ(form->List1.ListIndex(), -1) << "the list is rebuilt after every visit";
    }
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(ModifyFieldTest, SizeBoxRulesWhileEditing) {
    openShop();
    select("People", 10);  // Notes, a Memo: size "0"
    modify([&](ModFld& d) {
        EXPECT_TRUE(d.Modify_Btn.Enabled());
        d.tName.setText("Remarks");
        EXPECT_FALSE(d.Modify_Btn.Enabled()) << "the size box holds 0";
        d.cType.setListIndex(0);
        emit d.cType.combo()->activated(0);  // choosing "Memo" again
        EXPECT_TRUE(d.Modify_Btn.Enabled());
        d.Cancel_Btn.button()->click();
    });
    select("People", 1);  // Name, Text 50
    modify([&](ModFld& d) {
        d.cType.setListIndex(1);  // Integer
        EXPECT_EQ(d.tSize.Text(), "2");
        EXPECT_FALSE(d.tSize.Enabled());
        d.cType.setListIndex(0);  // Text again: the size stays
        EXPECT_EQ(d.tSize.Text(), "2");
        EXPECT_TRUE(d.tSize.Enabled());
        d.tSize.setText("300");
        script.answerMessage(ui::mb::Ok);
        d.tSize_LostFocus();
        d.Cancel_Btn.button()->click();
    });
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text, "Size 1 - 255");
    EXPECT_EQ(script.messages()[0].style, 16);
}

TEST_F(ModifyFieldTest, NoClosesTheDialogAndChangesNothing) {
    openShop();
    select("People", 2);
    script.answerMessage(ui::mb::No);
    modify([](ModFld& d) {
        d.tName.setText("Town");
        d.Modify_Btn.button()->click();
        EXPECT_TRUE(d.IsUnloaded());
    });
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text,
              "Table selected  - People\r\nField selected  - CITY\r\n\r\nConfirm modification of "
              "this field!");
    EXPECT_EQ(script.messages()[0].style, 52);
    EXPECT_EQ(script.messages()[0].title, "Modify Field");
    EXPECT_EQ(form->List1.ListIndex(), -1);
    Database db = reopen();
    EXPECT_EQ(db.TableDefs()["People"].Fields()[2].Name(), "City");
    db.Close();
}

// A Text field becomes Integer, Date/Time, Memo or a shorter Text: Nulls stay Null, texts that
// do not read as dates leave the field empty, and the other values come back unchanged.
TEST_F(ModifyFieldTest, TextFieldConversions) {
    struct Case {
        const char* type;
        const char* size;
        std::vector<Value> expected;  // Words: "12", "40000", a date and time, "abc", Null
    };
    const Case cases[] = {
        {"Long Integer",
         "",
         {Value::longInt(12), Value::longInt(40000), Value::longInt(2024), Value::longInt(0),
          Value()}},
        {"Date/Time",
         "",
         {Value(), Value(), Value::date({45352 + (10 * 3600 + 30 * 60) / 86400.0}), Value(),
          Value()}},
        {"Text",
         "3",
         {Value::text("12"), Value::text("400"), Value::text("202"), Value::text("abc"), Value()}},
        {"Memo",
         "",
         {Value::text("12"), Value::text("40000"), Value::text("2024-03-01 10:30:00"),
          Value::text("abc"), Value()}},
        {"Boolean",
         "",
         {Value::boolean(true), Value::boolean(true), Value::boolean(true), Value::boolean(false),
          Value::boolean(false)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        makeShop();
        openFile(path);
        select("Words", 0);
        script.clear();
        modifyTo(c.type, c.size);
        EXPECT_EQ(script.messages().back().text, "Modification completed..");
        Database db = reopen();
        EXPECT_EQ(db.TableDefs()["Words"].Fields()[0].Type(), TypeFromName(c.type).code);
        EXPECT_EQ(column(db, "Words", 0), c.expected);
        EXPECT_EQ(sortedTables(db), (std::vector<std::string>{"People", "Words"}));
        db.Close();
    }
}

// Changing one field moves every other value through its text form and back: each type must
// come back as it was (dates with time, Single, Double, Currency's decimals, Booleans, long
// values), Nulls included, keys and the counter kept; the replaced field's Nulls stay Null.
TEST_F(ModifyFieldTest, EveryOtherValueComesBackUnchanged) {
    openShop();
    select("People", 3);  // Amount: Currency -> Long Integer
    modifyTo("Long Integer", "", "Whole");
    EXPECT_EQ(script.messages().back().text, "Modification completed..");
    Database db = reopen();
    const TableDef people = db.TableDefs()["People"];
    EXPECT_EQ(people.Fields()[3].Name(), "Whole");
    EXPECT_EQ(people.Fields()[3].Type(), 4);
    EXPECT_EQ(people.Fields()[3].Attributes(), 1);
    EXPECT_EQ(people.Fields()[0].Attributes(), 17);
    EXPECT_EQ(people.Indexes().Count(), 2);
    auto expected = peopleRows();
    expected[0][3] = Value::longInt(12);  // 12.3456
    expected[1][3] = Value::longInt(0);   // -0.0005
    EXPECT_EQ(readRows(db, "People"), expected);
    db.Close();
}

// A copy carries a field's name, type, size and attributes only: a Required setting is left behind.
TEST_F(ModifyFieldTest, TheCopyLeavesRequiredBehind) {
    makeShop();
    {
        Database db = DBEngine::instance().OpenDatabase(path);
        db.TableDefs()["People"].Fields()[0].SetRequired(true);
        db.Close();
    }
    openFile(path);
    select("People", 3);
    modifyTo("Long Integer", "", "Whole");
    EXPECT_EQ(script.messages().back().text, "Modification completed..");
    Database db = reopen();
    const Fields fields = db.TableDefs()["People"].Fields();
    for (int i = 0; i < fields.Count(); ++i) EXPECT_FALSE(fields[i].Required()) << fields[i].Name();
    db.Close();
}

TEST_F(ModifyFieldTest, EveryTypeOfTheSampleTableRoundTrips) {
    path = dir.file("types.mdb");
    {
        Database db = DBEngine::instance().CreateDatabase(path);
        appendTable(db, "AllTypes", allTypeFields());
        addRows(db, "AllTypes", allTypeRows());
        db.Close();
    }
    Database before = DBEngine::instance().OpenDatabase(path);
    const auto rows = readRows(before, "AllTypes");
    before.Close();
    script.answerEveryMessage(
        ui::mb::Ok);  // the field list shows "Invalid Field Type passed!" for the GUID
    openFile(path);
    select("AllTypes", 10);  // Label, Text 100 -> Text 200
    modifyTo("Text", "200");
    EXPECT_EQ(messageTexts().back(), "Modification completed..");
    Database db = reopen();
    EXPECT_EQ(db.TableDefs()["AllTypes"].Fields()[10].Size(), 200);
    EXPECT_EQ(readRows(db, "AllTypes"), rows);
    db.Close();
}

// Text "40000" does not fit an Integer: the copy stops with the "Copy Data" box and rolls back;
// the old table is untouched, an empty "TempDest" remains and is listed at once.
TEST_F(ModifyFieldTest, CopyThatFailsRollsBackAndLeavesAnEmptyTempDest) {
    openShop();
    select("Words", 0);
    script.answerEveryMessage(ui::mb::Ok);
    modifyTo("Integer");
    const auto shown = script.messages();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(isErrorBox(shown[1], "Copy Data", 6)) << shown[1].text;
    EXPECT_EQ(shown[2].text, "Transactions will be reversed!");
    EXPECT_EQ(shown[2].style, 0);
    EXPECT_EQ(shown[2].title, "Tabrook");
    EXPECT_EQ(listedTables(), (std::vector<std::string>{"People", "TempDest", "Words"}));
    EXPECT_EQ(ui::Screen::MousePointer(), ui::pointer::Default);
    Database db = reopen();
    EXPECT_EQ(readRows(db, "TempDest").size(), 0u);
    EXPECT_EQ(db.TableDefs()["TempDest"].Fields()[0].Type(), 3);
    EXPECT_EQ(readRows(db, "Words").size(), 5u);
    EXPECT_EQ(db.TableDefs()["Words"].Fields()[0].Type(), 10);
    db.Close();
    // Every later rebuild now stops in pass 1 until TempDest is deleted.
    openFile(path);
    select("Words", 0);
    script.clear();
    modifyTo("Memo");
    ASSERT_EQ(script.messages().size(), 2u);
    EXPECT_TRUE(isErrorBox(script.messages()[1], "modify", 3010)) << script.messages()[1].text;
}

// "1" and "01" are two texts but one number: the unique index over the converted field cannot
// be built, and the copy rolls back like any other failed copy.
TEST_F(ModifyFieldTest, ConversionThatBreaksAUniqueIndexRollsBack) {
    path = dir.file("codes.mdb");
    {
        Database db = DBEngine::instance().CreateDatabase(path);
        TableDef codes = db.CreateTableDef("Codes");
        codes.Fields().Append(codes.CreateField("Code", 10, 10));
        Index unique = codes.CreateIndex("Code");
        unique.SetFields("+Code");
        unique.SetUnique(true);
        codes.Indexes().Append(unique);
        db.TableDefs().Append(codes);
        addRows(db, "Codes", {{Value::text("1")}, {Value::text("01")}});
        db.Close();
    }
    openFile(path);
    select("Codes", 0);
    modifyTo("Long Integer");
    const auto shown = script.messages();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(isErrorBox(shown[1], "Copy Data", 3022)) << shown[1].text;
    EXPECT_EQ(shown[2].text, "Transactions will be reversed!");
    Database db = reopen();
    EXPECT_EQ(readRows(db, "Codes"),
              (std::vector<std::vector<Value>>{{Value::text("1")}, {Value::text("01")}}));
    EXPECT_EQ(db.TableDefs()["Codes"].Indexes().Count(), 1);
    EXPECT_EQ(readRows(db, "TempDest").size(), 0u);
    db.Close();
}

TEST_F(ModifyFieldTest, RefusedNamesChangeNothing) {
    openShop();
    const std::pair<const char*, int> cases[] = {{"City", 3191}, {"bad.name", 3125}};
    for (const auto& [name, number] : cases) {
        SCOPED_TRACE(name);
        select("People", 1);
        script.clear();
        script.answerEveryMessage(ui::mb::Ok);
        modifyTo("Text", "50", name);
        ASSERT_EQ(script.messages().size(), 2u);
        EXPECT_TRUE(isErrorBox(script.messages()[1], "modify", number))
            << script.messages()[1].text;
        EXPECT_EQ(listedTables(), (std::vector<std::string>{"People", "Words"}));
    }
    Database db = reopen();
    EXPECT_EQ(readRows(db, "People"), peopleRows());
    db.Close();
}

TEST_F(ModifyFieldTest, FieldOfAnUnofferedTypeGivesNoDialog) {
    path = dir.file("types.mdb");
    {
        Database db = DBEngine::instance().CreateDatabase(path);
        appendTable(db, "T", {{"Raw", DataType::Binary, 20, 0}, {"n", DataType::Long, 0, 0}});
        db.Close();
    }
    script.answerEveryMessage(
        ui::mb::Ok);  // "Invalid Field Type passed!" for the short binary field
    openFile(path);
    select("T", 0);
    script.clear();
    form->TableMenu_Click();
    form->Modify_Op.action()->trigger();  // no modal step: the dialog must not be shown
    const auto shown = script.messages();
    ASSERT_GE(shown.size(), 1u);
    EXPECT_TRUE(isErrorBox(shown[0], "form load", 3251)) << shown[0].text;
}

TEST(ReplacedFieldValueTest, ConversionTable) {
    struct Case {
        int16_t from, to, size;
        Value old;
        Value expected;
    };
    const Case cases[] = {
        {1, 3, 2, Value::boolean(true), Value::integer(-1)},
        {1, 10, 1, Value::boolean(true), Value::text("-")},
        {3, 4, 4, Value::integer(-300), Value::longInt(-300)},
        {3, 1, 1, Value::integer(2), Value::dbl(2)},
        {4, 10, 2, Value::longInt(123456), Value::text("123456")},  // Long to Text is not cut
        {4, 5, 8, Value::longInt(7), Value::currency({70000})},
        {5, 4, 4, Value::currency({25000}), Value::longInt(2)},  // 2.5 to the even neighbour
        {5, 4, 4, Value::currency({35000}), Value::longInt(4)},
        {8, 10, 10, Value::date({45352.4375}), Value::text("2024-03-01")},
        {10, 5, 8, Value::text("1.23456"), Value::currency({12346})},
        {10, 3, 2, Value::text(" 1 2abc"), Value::integer(12)},
        {10, 8, 8, Value::text("7"), Value()},
        {10, 10, 2, Value::text("\xC3\xA9t\xC3\xA9"), Value::text("\xC3\xA9t")},
        {11, 11, 0, Value::binary({1, 2, 3}), Value::binary({1, 2, 3})},
        {12, 10, 3, Value::text("memo"), Value::text("mem")},
        {7, 7, 8, Value(), Value()},
        {10, 1, 1, Value(), Value()},
    };
    for (const Case& c : cases) {
        FieldChange change;
        change.OldType = c.from;
        change.NewType = c.to;
        change.NewSize = c.size;
        EXPECT_EQ(ReplacedFieldValue(c.old, change), c.expected)
            << c.from << " -> " << c.to << " " << textOf(c.old);
    }
    FieldChange toInteger;
    toInteger.OldType = 10;
    toInteger.NewType = 3;
    EXPECT_THROW(ReplacedFieldValue(Value::text("40000"), toInteger), EngineError);
}

}  // namespace
}  // namespace tabrook::testing

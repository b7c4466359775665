// The "Add 'n' records" panel on real tables: how many records a typed number gives, Start's
// enabled state by mode, copies of the stored values in mode 2 and of the typed ones in mode 3,
// a counter value per copy, and the rollback that leaves nothing behind on the first error.
#include "tests/gui/records_fixture.h"

namespace tabrook::testing {
namespace {

// Both texts are compared whole with the boxes the scripted prompter recorded, so a change of
// wording in the viewer has to be repeated here.
constexpr const char* kDone = "Exit and re-enter record viewer to view new records!";
constexpr const char* kReversed = "Transactions have been reversed!!";

// The order matters: itemRow() gives its values by position, and the tests reach the viewer's
// boxes by the same index, so `tValue[1]` is Name and `tValue[2]` is Price.
std::vector<FieldSpec> itemFields() {
    return {{"Id", 4, 4, fieldattr::AutoIncrement},
            {"Name", 10, 20},
            {"Price", 5, 8},
            {"Weight", 7, 8},
            {"When", 8, 8},
            {"Data", 11}};
}

// The Null in the first place leaves the counter to the engine. 0.1 + 0.2 is 0.30000000000000004
// as a double, and the date has a long fraction of a day, so both carry more digits than a short
// display text would keep.
Row itemRow() {
    return {Value(),
            Value::text("Bolt"),
            Value::currency({12345}),
            Value::dbl(0.1 + 0.2),
            Value::date({40000.123456}),
            Value::binary({1, 2, 3})};
}

// Runs the panel once from opening to Start. The box must offer "1" each time, also on a second
// run in the same viewer, and it is emptied so that `number` stands alone; an empty `number`
// leaves it blank. Panel and working label must be hidden afterwards whether the run succeeded or
// was reversed. Boxes shown by the run need their answers queued before this call.
void start(RecView& v, const std::string& number) {
    v.btnAddNo.button()->click();
    EXPECT_EQ(v.tNum.Text(), "1");
    v.tNum.setText("");
    RecViewTest::typeInto(v.tNum, number);
    v.btnAddStart.button()->click();
    EXPECT_FALSE(v.paAddNo.Visible());
    EXPECT_FALSE(v.cWorking.Visible());
}

// `added` counts the new records only, without the one already stored. It doesn't decide
// `message`: "-4" and "0.4" add nothing and still show the closing message, while "0", "" and
// "abc" show none.
struct CountCase {
    std::string typed;
    size_t added;
    bool message;  // whether the closing message is shown
};

class AddRecordsCountTest : public RecViewTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(AddRecordsCountTest, TheTypedNumberIsRoundedHalfToEven) {
    const CountCase& c = GetParam();
    makeTable("Items", itemFields(), {itemRow()});
    if (c.message) script.answerMessage(1);
    view("Items", -1, [&](RecView& v) {
        start(v, c.typed);
        // Nothing in the viewer is refreshed.
        EXPECT_EQ(v.cRcount.Caption(), "Records 1");
        EXPECT_EQ(v.tValue[1]->Text(), "Bolt");
    });
    if (c.message) {
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_EQ(script.messages()[0].text, kDone);
        EXPECT_EQ(script.messages()[0].style, 64);
    } else {
        EXPECT_TRUE(script.messages().empty());
    }
    // The 1 is the stored sample record, so "3.5" must leave 1 + 4 = 5 rows.
    EXPECT_EQ(tableTexts("Items").size(), 1 + c.added);
}

// 2.5 and 3.5 are the ties that tell rounding to even (2 and 4) from rounding up (3 and 4). "3
// more" shows that text after the leading number is ignored.
INSTANTIATE_TEST_SUITE_P(Numbers, AddRecordsCountTest,
                         ::testing::Values(CountCase{"0", 0, false}, CountCase{"", 0, false},
                                           CountCase{"abc", 0, false}, CountCase{"3 more", 3, true},
                                           CountCase{"2.5", 2, true}, CountCase{"3.5", 4, true},
                                           CountCase{"-4", 0, true}, CountCase{"0.4", 0, true}));

// The name is edited in its box but not saved before Start. The copies must take the edit, while
// their other fields equal the stored row.
TEST_F(AddRecordsCountTest, CopiesKeepTheStoredValuesExactlyAndGetTheirOwnCounter) {
    makeTable("Items", itemFields(), {itemRow()});
    script.answerMessage(1);
    view("Items", -1, [&](RecView& v) {
        retype(*v.tValue[1], "Nut");
        start(v, "3");
    });
    const auto rows = tableTexts("Items");
    ASSERT_EQ(rows.size(), 4u);
    // The sample holds counter 1, so copies 1 to 3 get 2 to 4. The rest of the expected row comes
    // from `rows[0]`, which catches a change in any field that was not edited.
    for (int k = 1; k <= 3; ++k) {
        std::vector<std::string> expected = rows[0];
        expected[0] = std::to_string(k + 1);
        expected[1] = "Nut";
        EXPECT_EQ(rows[k], expected) << k;
    }
    EXPECT_EQ(rows[0][1], "Bolt");  // the record shown is not changed
}

// Two copies of an unsaved new record give three rows, not four, and their counters are 2 and 3.
// The viewer stays in mode 3 with the typed text still in its boxes.
TEST_F(AddRecordsCountTest, InModeThreeTheTypedValuesAreTheSampleAndAreNotSavedThemselves) {
    makeTable("Items", itemFields(), {itemRow()});
    script.answerMessage(1);
    view("Items", -1, [&](RecView& v) {
        v.Add_Btn.button()->click();
        typeInto(*v.tValue[1], "Washer");
        typeInto(*v.tValue[2], "0.125");
        typeInto(*v.tValue[3], "2.5");
        start(v, "2");
        EXPECT_EQ(v.ViewMode, 3);
        EXPECT_EQ(v.tValue[1]->Text(), "Washer");
    });
    const auto rows = tableTexts("Items");
    ASSERT_EQ(rows.size(), 3u);
    // The typed 0.125 reads back as 0.13, so this tie goes up, unlike the record count, where 2.5
    // gives 2. The date and binary fields were not filled in and stay empty.
    EXPECT_EQ(rows[1], (std::vector<std::string>{"2", "Washer", "0.13", "2.5", "", ""}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"3", "Washer", "0.13", "2.5", "", ""}));
}

// With an empty table there is no record to copy until Add begins one. The panel is closed and
// opened again in between, so the second check sees the state set for the new mode.
TEST_F(AddRecordsCountTest, StartIsDisabledInModeOneAndEnabledAfterAdd) {
    makeTable("Items", itemFields(), {});
    view("Items", -1, [&](RecView& v) {
        v.btnAddNo.button()->click();
        EXPECT_TRUE(v.paAddNo.Visible());
        EXPECT_FALSE(v.btnAddStart.Enabled());
        v.btnAddCancel.button()->click();
        EXPECT_FALSE(v.paAddNo.Visible());
        v.Add_Btn.button()->click();
        v.btnAddNo.button()->click();
        EXPECT_TRUE(v.btnAddStart.Enabled());
    });
}

// A `field` of -1 leaves all boxes as they are; otherwise it is the index of the box, with 2 for
// Qty.
struct FailureCase {
    const char* what;
    int field;  // the box edited before Start
    std::string typed;
    int errorNumber;
};

class AddRecordsFailureTest : public RecViewTest,
                              public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AddRecordsFailureTest, TheFirstErrorRollsEverythingBack) {
    const FailureCase& c = GetParam();
    makeTable("Items", {{"Id", 4, 4, fieldattr::AutoIncrement}, {"Code", 10, 5}, {"Qty", 3, 2}},
              {{Value(), Value::text("A"), Value::integer(1)}}, {{"Code", "+Code", true, false}});
    // A failed run shows two boxes in turn, the error and then the notice of the reversal, and
    // each needs its own answer.
    script.answerMessage(1);
    script.answerMessage(1);
    view("Items", -1, [&](RecView& v) {
        if (c.field >= 0) {
            v.tValue[c.field]->setText("");
            typeInto(*v.tValue[c.field], c.typed);
        }
        const auto shown = boxTexts(v);
        start(v, "5");
        EXPECT_EQ(boxTexts(v), shown);
        EXPECT_EQ(v.ViewMode, 2);
        v.PgDn_Btn.button()->click();  // the recordset still holds only the stored record
        EXPECT_EQ(v.tValue[1]->Text(), "A");
    });
    const auto boxes = script.messages();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("in section add start"), std::string::npos);
    EXPECT_NE(boxes[0].text.find("No." + std::to_string(c.errorNumber)), std::string::npos)
        << boxes[0].text;
    EXPECT_EQ(boxes[1].text, kReversed);
    EXPECT_EQ(boxes[1].style, 0);
    // Five copies were asked for, and only the original row may remain, with its counter and
    // values unchanged.
    EXPECT_EQ(tableTexts("Items"), (std::vector<std::vector<std::string>>{{"1", "A", "1"}}));
    EXPECT_FALSE(AppState.Db->TableDefs()["Items"].Name().empty());
}

// With nothing edited, the first copy repeats the unique code "A" and gives 3022. The Qty cases
// keep that same code but expect 3421, so the unusable number has to be reported ahead of the
// duplicate key.
INSTANTIATE_TEST_SUITE_P(Failures, AddRecordsFailureTest,
                         ::testing::Values(FailureCase{"duplicate key", -1, "", 3022},
                                           FailureCase{"empty number", 2, "", 3421},
                                           FailureCase{"letters in a number", 2, "x", 3421}));

// Both runs happen in one viewer, so a transaction or panel state left over from the reversed run
// would disturb the second.
TEST_F(AddRecordsCountTest, AfterARollbackTheNextRunStartsCleanAndItsCounterFollowsOn) {
    makeTable("Items", {{"Id", 4, 4, fieldattr::AutoIncrement}, {"Code", 10, 5}},
              {{Value(), Value::text("A")}}, {{"Code", "+Code", true, false}});
    // Two answers serve the reversed run and the third the closing message of the run that
    // succeeds.
    script.answerMessage(1);
    script.answerMessage(1);
    script.answerMessage(1);
    view("Items", -1, [&](RecView& v) {
        start(v, "2");  // the copies would repeat the unique code: reversed
        retype(*v.tValue[1], "B");
        start(v, "1");
    });
    const auto rows = tableTexts("Items");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][1], "B");
    EXPECT_EQ(script.messages().back().text, kDone);
}

}  // namespace
}  // namespace tabrook::testing

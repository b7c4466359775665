// Record editing on real tables: Update in mode 2 writes only the edited boxes (every other value
// stays exactly as stored), typed numbers are rounded, bad texts get the per-field error box and
// the rest is still saved, a new record in mode 3, a refused save, and Remove.
#include "tests/gui/records_fixture.h"

namespace tabrook::testing {
namespace {

// One field of every type the viewer edits, with values a text round trip could damage.
std::vector<FieldSpec> allTypes() {
    // A field's position here is the number the tests use for its box in tValue and its column in
    // the stored row: 4 is Count, 9 is When. insertRows pairs values with fields by index too, so
    // a field added or moved here means changing sampleRow and the numbered cases as well.
    return {{"Id", 4, 4, fieldattr::AutoIncrement},
            {"Name", 10, 20},
            {"Flag", 1, 1},
            {"Small", 2, 1},
            {"Count", 3, 2},
            {"Total", 4, 4},
            {"Price", 5, 8},
            {"Ratio", 6, 4},
            {"Exact", 7, 8},
            {"When", 8, 8},
            {"Notes", 12}};
}

// The null first value is skipped by insertRows, so the engine fills in the counter itself. The
// other values follow the order of allTypes().
Row sampleRow() {
    return {Value(),
            Value::text("Widget"),
            Value::boolean(true),
            Value::byte(7),
            Value::integer(-12),
            Value::longInt(123456),
            Value::currency({12345678}),  // 1234.5678: four decimals
            Value::single(0.1f),
            Value::dbl(1.0 / 3.0),
            Value::date({45000.6543287}),  // a time with seconds
            Value::text("line one\r\nline two")};
}

// Reads through a fresh recordset on the open database, so it shows what was saved and not what a
// box displays. The row must exist, as the index is not checked.
std::vector<std::string> storedTexts(int row = 0) {
    return RecViewTest::tableTexts("Things")[row];
}

TEST_F(RecViewTest, UpdateWritesOnlyTheEditedBoxAndKeepsEveryOtherValueExactly) {
    makeTable("Things", allTypes(), {sampleRow()});
    // The snapshot is taken before the viewer opens, so the expected row is the stored one with
    // only entry 1 replaced. The comparison is between text forms.
    const std::vector<std::string> before = storedTexts();
    view("Things", -1, [&](RecView& v) {
        retype(*v.tValue[1], "Gadget");
        // A failed ASSERT inside the step returns from the lambda only. view() still closes the
        // viewer and the checks after it still run.
        ASSERT_TRUE(v.Update_Btn.Enabled());
        v.Update_Btn.button()->click();
        EXPECT_EQ(v.ViewMode, 2);
        EXPECT_EQ(v.tValue[1]->Text(), "Gadget");
        EXPECT_FALSE(v.Update_Btn.Enabled());
    });
    EXPECT_TRUE(script.messages().empty());
    std::vector<std::string> expected = before;
    expected[1] = "Gadget";
    EXPECT_EQ(storedTexts(), expected);
}

struct TypedCase {
    int field;
    std::string typed;
    std::string stored;  // the field's text form afterwards
};

// Joins the fixture's helpers with gtest's parameters, so each TypedCase gets a new fixture and
// its own table.
class RecViewTypedTest : public RecViewTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(RecViewTypedTest, ATypedValueIsConvertedByItsFieldsType) {
    const TypedCase& c = GetParam();
    makeTable("Things", allTypes(), {sampleRow()});
    view("Things", -1, [&](RecView& v) {
        retype(*v.tValue[c.field], c.typed);
        v.Update_Btn.button()->click();
        // The result is checked twice: in the box while the viewer is still open, and in the table
        // after it has closed. This way a box that merely echoes the typed text, such as 12.6 for
        // 13, fails.
        EXPECT_EQ(v.tValue[c.field]->Text(), c.stored);  // shown as stored
    });
    EXPECT_TRUE(script.messages().empty());
    EXPECT_EQ(storedTexts()[c.field], c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Conversions, RecViewTypedTest,
    ::testing::Values(
        TypedCase{5, "12.6", "13"}, TypedCase{5, " 12.5 ", "13"},  // a half away from zero
        TypedCase{4, "-3.5", "-4"}, TypedCase{3, "254.5", "255"}, TypedCase{6, "3.456", "3.46"},
        TypedCase{6, "-2.345", "-2.35"}, TypedCase{6, "1e3", "1000"}, TypedCase{7, "2.5", "2.5"},
        TypedCase{8, "0.1", "0.1"}, TypedCase{8, "-1.5e-300", "-1.5e-300"}, TypedCase{2, "0", "0"},
        TypedCase{9, "2024-02-29 23:59:59", "2024-02-29 23:59:59"},
        TypedCase{9, "2024-03-01", "2024-03-01"}, TypedCase{10, "memo text", "memo text"}));

TEST_F(RecViewTest, AnEmptiedDateBoxLeavesTheStoredDate) {
    makeTable("Things", allTypes(), {sampleRow()});
    const std::string when = storedTexts()[9];
    view("Things", -1, [&](RecView& v) {
        // A real key press comes first because typing is what enables Update; setText sends no key
        // event. Without the "x" the click could land on a disabled button and the test would
        // prove nothing.
        retype(*v.tValue[9], "x");
        v.tValue[9]->setText("");
        v.Update_Btn.button()->click();
        EXPECT_EQ(v.tValue[9]->Text(), when);
    });
    EXPECT_TRUE(script.messages().empty());
    EXPECT_EQ(storedTexts()[9], when);
}

TEST_F(RecViewTest, LettersInAnIntegerBoxGetThePerFieldBoxAndTheOtherEditsAreSaved) {
    makeTable("Things", allTypes(), {sampleRow()});
    script.answerMessage(1);
    view("Things", -1, [&](RecView& v) {
        retype(*v.tValue[1], "Renamed");
        retype(*v.tValue[4], "12abc");
        v.Update_Btn.button()->click();
        // The refused box goes back to the stored number, while the edit in box 1 of the same
        // Update is kept, as the table check at the end confirms.
        EXPECT_EQ(v.tValue[4]->Text(), "-12");
    });
    const auto boxes = script.messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].style, 0);
    EXPECT_EQ(boxes[0].title, "Tabrook");
    EXPECT_EQ(boxes[0].text.substr(0, 6), "Error ");
    EXPECT_NE(boxes[0].text.find("\"12abc\""), std::string::npos) << boxes[0].text;
    // The last 18 characters are the line break (2), "Item " (5), the typed text "12abc" (5) and "
    // No. 4" (6). The number is the field's zero-based position, so 4 is Count.
    EXPECT_EQ(boxes[0].text.substr(boxes[0].text.size() - 18), "\r\nItem 12abc No. 4");
    EXPECT_EQ(storedTexts()[1], "Renamed");
    EXPECT_EQ(storedTexts()[4], "-12");
}

TEST_F(RecViewTest, ANewRecordWithAnEmptyNumberBoxReportsThatFieldAndSavesTheOthers) {
    makeTable("Things", allTypes(), {sampleRow()});
    // Every message is answered, not just one, so an unexpected second box does not stall the run
    // and shows up in the count check below.
    script.answerEveryMessage(1);
    view("Things", -1, [&](RecView& v) {
        v.Add_Btn.button()->click();
        // An empty string means the box is left untouched. Entry 0 is the counter, which the loop
        // skips, and entry 4 is Count, the number box this test leaves empty on purpose.
        const char* typed[] = {"",    "Fresh", "-1",  "200",  "",
                               "7",   "1.005", "1.5", "2.25", "2001-01-01 08:30:00",
                               "note"};
        for (int i = 1; i < v.FieldCount(); ++i)
            if (*typed[i]) typeInto(*v.tValue[i], typed[i]);
        v.Update_Btn.button()->click();
        EXPECT_EQ(v.ViewMode, 2);
        EXPECT_EQ(v.cRcount.Caption(), "Records 2");
        EXPECT_EQ(v.tValue[0]->Text(), "2");  // the new counter value
        EXPECT_EQ(v.tValue[1]->Text(), "Fresh");
    });
    const auto boxes = script.messages();
    ASSERT_EQ(boxes.size(), 1u);
    // The typed text is empty here, so "Item " is followed directly by " No. 4". That gives two
    // spaces and 13 characters with the line break.
    EXPECT_EQ(boxes[0].text.substr(boxes[0].text.size() - 13), "\r\nItem  No. 4");
    // Count is stored without a value and reads back as "". The price 1.005 must become 1.01: a
    // double holds slightly less than 1.005, so multiplying it by 100 and rounding would give
    // 1.00.
    EXPECT_EQ(storedTexts(1),
              (std::vector<std::string>{"2", "Fresh", "-1", "200", "", "7", "1.01", "1.5", "2.25",
                                        "2001-01-01 08:30:00", "note"}));
}

TEST_F(RecViewTest, ARefusedSaveShowsTheErrorAndKeepsTheTableAndTheRecordShown) {
    // The unique primary index on Code is what makes the save fail: changing "B" to "A" on the
    // second record would create a duplicate key.
    makeTable("Things", {{"Code", 10, 5}, {"Qty", 3, 2}},
              {{Value::text("A"), Value::integer(1)}, {Value::text("B"), Value::integer(2)}},
              {{"PrimaryKey", "+Code", true, true}});
    script.answerMessage(1);
    view("Things", -1, [&](RecView& v) {
        v.PgDn_Btn.button()->click();
        retype(*v.tValue[0], "A");
        v.Update_Btn.button()->click();
        // After the refusal the boxes show the stored record again, not the rejected "A", and the
        // viewer stays on the second record in mode 2.
        EXPECT_EQ(boxTexts(v), (std::vector<std::string>{"B", "2"}));
        EXPECT_EQ(v.ViewMode, 2);
    });
    const auto boxes = script.messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("in section update btn"), std::string::npos);
    EXPECT_NE(boxes[0].text.find("No.3022"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(tableTexts("Things"),
              (std::vector<std::vector<std::string>>{{"A", "1"}, {"B", "2"}}));
}

struct RemoveCase {
    int records;
    int removed;  // position of the record removed
    std::string shownAfter;
};

class RecViewRemoveTest : public RecViewTest, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(RecViewRemoveTest, RemoveShowsThePreviousOrTheNewFirstRecord) {
    const RemoveCase& c = GetParam();
    std::vector<Row> rows;
    // Records are named by position, "a", "b", "c", so shownAfter tells directly which record the
    // viewer moved to.
    for (int i = 0; i < c.records; ++i)
        rows.push_back({Value::text(std::string(1, char('a' + i)))});
    makeTable("Letters", {{"L", 10, 1}}, rows);
    script.answerMessage(6);
    view("Letters", -1, [&](RecView& v) {
        // The viewer opens on the first record, so this many Page Down clicks put it on the record
        // at position c.removed.
        for (int i = 0; i < c.removed; ++i) v.PgDn_Btn.button()->click();
        v.Remove_Btn.button()->click();
        EXPECT_EQ(v.tValue[0]->Text(), c.shownAfter);
        EXPECT_EQ(v.cRcount.Caption(), "Records " + std::to_string(c.records - 1));
        EXPECT_EQ(v.FormMess.Caption(),
                  c.records == 1 ? "Table is empty..." : "Editing Current Record...");
    });
    const auto boxes = script.messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Remove current record?");
    EXPECT_EQ(boxes[0].style, 292);
    EXPECT_EQ(tableTexts("Letters").size(), static_cast<size_t>(c.records - 1));
}

// With three records, removing the first shows "b", the new first; removing the second shows "a"
// and the third shows "b", each the previous one. Removing the only record leaves the box empty
// and the table-is-empty caption.
INSTANTIATE_TEST_SUITE_P(FirstMiddleLastOnly, RecViewRemoveTest,
                         ::testing::Values(RemoveCase{3, 0, "b"}, RemoveCase{3, 1, "a"},
                                           RemoveCase{3, 2, "b"}, RemoveCase{1, 0, ""}));

TEST_F(RecViewTest, AnsweringNoToRemoveChangesNothing) {
    makeTable("Letters", {{"L", 10, 1}}, {{Value::text("a")}, {Value::text("b")}});
    // The answer 7 is No, against the 6 that lets the removal go ahead in the test above. The
    // second record is chosen so that a jump back to the first would be noticed.
    script.answerMessage(7);
    view("Letters", -1, [&](RecView& v) {
        v.PgDn_Btn.button()->click();
        v.Remove_Btn.button()->click();
        EXPECT_EQ(v.tValue[0]->Text(), "b");
        EXPECT_EQ(v.cRcount.Caption(), "Records 2");
    });
    EXPECT_EQ(tableTexts("Letters").size(), 2u);
}

}  // namespace
}  // namespace tabrook::testing

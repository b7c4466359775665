// The record printout with the recording printer on a real database: the bands of the columns,
// Memo fields left out, values cut at a line feed and at the end of their band, pages of 112
// (portrait) or 78 (landscape) lines, and the mended break on a page too short for them.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "printing/print_records.h"
#include "shell/app_state.h"
#include "shell/error_trap.h"
#include "tests/gui/printing_recorder.h"
#include "tests/gui/scripted_prompter.h"
#include "tests/support/fixture_files.h"
#include "ui/printer.h"
#include "ui/screen.h"

namespace tabrook::testing {
namespace {

struct FieldSpec {
    std::string name;
    int type;
    int32_t size = 0;
};

class PrintingRecordsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AppState = AppStateRecord{};
        ui::Printer() = ui::PrinterObject{};
        Err().Clear();
        db = DBEngine::instance().CreateDatabase(dir.file("records.mdb"));
    }
    void TearDown() override {
        if (rs) rs->Close();
        db->Close();
        ui::Printer() = ui::PrinterObject{};
        AppState = AppStateRecord{};
        EXPECT_TRUE(script.allUsed());
    }
    // A table with `fields` and `rows` (each row's values by field position) opened as a dynaset.
    Recordset& table(const std::vector<FieldSpec>& fields,
                     const std::vector<std::vector<Value>>& rows) {
        TableDef def = db->CreateTableDef("T");
        for (const FieldSpec& f : fields)
            def.Fields().Append(def.CreateField(f.name, f.type, f.size));
        db->TableDefs().Append(def);
        rs = db->OpenRecordset("T", 2);
        Workspace ws = DBEngine::instance().Workspaces(0);
        ws.BeginTrans();  // one flush for all the rows
        for (const auto& row : rows) {
            rs->AddNew();
            for (size_t i = 0; i < row.size(); ++i)
                rs->Fields()[static_cast<int>(i)].SetValue(row[i]);
            rs->Update();
        }
        ws.CommitTrans();
        return *rs;
    }
    Recordset& numbered(int count) {
        std::vector<std::vector<Value>> rows;
        for (int i = 1; i <= count; ++i) rows.push_back({Value::longInt(i)});
        return table({{"N", 4}}, rows);
    }
    // Grid of Arial 10: 40 pixels a column, 80 a line.
    static double x(double column) { return 40 + column * 40; }
    static double y(double line) { return line * 80; }

    TempDir dir;
    std::optional<Database> db;
    std::optional<Recordset> rs;
    PrinterRecorder recorder{6400, 9600};
    ui::PrinterDeviceScope deviceScope{recorder};
    ScriptedPrompter script;
    ui::PrompterScope prompterScope{script};
};

void expectAt(const PrintEvent* e, double x, double y, const std::string& what) {
    ASSERT_NE(e, nullptr) << what << " was not printed";
    EXPECT_DOUBLE_EQ(e->x, x) << what;
    EXPECT_NEAR(e->y, y, 1e-9) << what;
}

TEST_F(PrintingRecordsTest, FieldsTakeTheirBandsAndValuesStayInsideThem) {
    Recordset& r = table(
        {{"Name", 10, 20}, {"Qty", 4}, {"Notes", 12}, {"When", 8}, {"Tag", 10, 5}, {"Ok", 1}},
        {{Value::text("Anna\nsecond line"), Value::longInt(7), Value::text("memo text"),
          Value::date(DateTime{46378.30461805556}), Value::text("x"), Value::boolean(true)},
         {Value::text("Bo"), Value{}, Value{}, Value{}, Value::text("y"), Value::boolean(false)}});
    r.MoveLast();  // the printout starts from the first record wherever the recordset stands
    AppState.FormArgs[0] = "P";
    PrintRecords(r, false);

    const std::pair<const char*, double> heads[] = {
        {"Name", 0}, {"Qty", 21}, {"When", 31}, {"Tag", 41}, {"Ok", 47}};
    for (auto [text, column] : heads) expectAt(recorder.find(text), x(column), y(1), text);
    EXPECT_EQ(recorder.find("Notes"), nullptr);
    EXPECT_EQ(recorder.find("memo text"), nullptr);
    EXPECT_EQ(recorder.find("Name")->font.name, "Times New Roman");
    EXPECT_EQ(recorder.find("Name")->font.size, 8);

    expectAt(recorder.find("Anna"), x(0), y(3), "text before the line feed");
    expectAt(recorder.find("7"), x(21), y(3), "a number as plain text, without a leading blank");
    // "2026-12-22 07:18:39" is 19 characters of 32 pixels; the 10-column band leaves 400 less a
    // blank.
    expectAt(recorder.find("2026-12-22 "), x(31), y(3), "the date cut at its band");
    expectAt(recorder.find("Bo"), x(0), y(4), "second record");
    expectAt(recorder.find("y"), x(41), y(4), "after Null values");
    for (const PrintEvent& e : recorder.texts()) EXPECT_EQ(e.text.find('\n'), std::string::npos);
    expectAt(recorder.find("True"), x(47), y(3), "a Yes/No value");
    expectAt(recorder.find("False"), x(47), y(4), "a Yes/No value");
    EXPECT_EQ(recorder.texts().size(), 5u + 5u + 3u);
    EXPECT_EQ(AppState.FormArgs[0], "");
    EXPECT_EQ(ui::Printer().Orientation(), 1);
    EXPECT_EQ(ui::Screen::MousePointer(), ui::pointer::Default);
    EXPECT_EQ(recorder.documentsEnded(), 1);
}

TEST_F(PrintingRecordsTest, MemoOnlyTablePrintsNoTextAndAnEmptyTablePrintsItsHeading) {
    Recordset& memo = table({{"A", 12}, {"B", 12}}, {{Value::text("one"), Value::text("two")}});
    PrintRecords(memo, false);
    EXPECT_TRUE(recorder.texts().empty());
    EXPECT_EQ(recorder.documentsEnded(), 1);
    rs->Close();
    rs.reset();
    db->TableDefs().Delete("T");

    Recordset& empty = table({{"Only", 4}}, {});
    PrintRecords(empty, false);
    ASSERT_EQ(recorder.texts().size(), 1u);
    EXPECT_EQ(recorder.texts()[0].text, "Only");
}

TEST_F(PrintingRecordsTest, PortraitPagesEndAtLine112AndGoOnAtLine3WithoutHeadings) {
    PrintRecords(numbered(111), false);
    expectAt(recorder.find("1"), x(0), y(3), "first record");
    const PrintEvent* last = recorder.find("110");
    expectAt(last, x(0), y(112), "110th record");
    EXPECT_EQ(last->page, 1);
    const PrintEvent* next = recorder.find("111");
    expectAt(next, x(0), y(3), "111th record");
    EXPECT_EQ(next->page, 2);
    EXPECT_EQ(recorder.pages(), 2);
    int headings = 0;
    for (const PrintEvent& e : recorder.texts()) headings += e.text == "N";
    EXPECT_EQ(headings, 1);
}

TEST_F(PrintingRecordsTest, LandscapeThenPortrait) {
    Recordset& r = numbered(111);
    AppState.FormArgs[0] = "L";
    PrintRecords(r, true);
    AppState.FormArgs[0] = "P";
    PrintRecords(r, false);

    // The page turns before the first text and back after the document has ended.
    std::vector<int> turns;
    for (const PrintEvent& e : recorder.events()) {
        if (e.kind == PrintEvent::Orientation) turns.push_back(e.orientation);
        if (e.kind == PrintEvent::Text && turns.empty())
            ADD_FAILURE() << "a text before the page was turned";
    }
    EXPECT_EQ(turns, (std::vector<int>{2, 1, 1}));
    std::vector<const PrintEvent*> record76, record77, record110;
    for (const PrintEvent& e : recorder.events()) {
        if (e.kind != PrintEvent::Text) continue;
        if (e.text == "76") record76.push_back(&e);
        if (e.text == "77") record77.push_back(&e);
        if (e.text == "110") record110.push_back(&e);
    }
    ASSERT_EQ(record76.size(), 2u);
    ASSERT_EQ(record77.size(), 2u);
    expectAt(record76[0], x(0), y(78), "landscape: the 76th record on line 78");
    expectAt(record77[0], x(0), y(3), "landscape: the 77th on line 3 of page 2");
    EXPECT_EQ(record77[0]->page, 2);
    // The second printout measures in the printer's font of its moment: the first one's 8 points.
    EXPECT_EQ(AppState.LineHeight, 64);
    expectAt(record110[1], 32, 112 * 64, "portrait again: 112 is the last line");
    EXPECT_EQ(record110[1]->page, 1);
    EXPECT_EQ(recorder.documentsEnded(), 2);
    EXPECT_EQ(ui::Printer().Orientation(), 1);
    EXPECT_EQ(AppState.FormArgs[0], "");
}

// The mended page break: 111 records on pages of 36 lines all print, none below the page.
TEST_F(PrintingRecordsTest, OnAShortPageNoRecordIsLost) {
    PrinterRecorder shortPage(4800, 3000);
    ui::PrinterDeviceScope shortScope(shortPage);
    PrintRecords(numbered(111), false);
    std::set<std::string> printed;
    for (const PrintEvent& e : shortPage.texts()) {
        EXPECT_LE(e.y + 80, 3000) << e.text;
        printed.insert(e.text);
    }
    for (int i = 1; i <= 111; ++i)
        EXPECT_EQ(printed.count(std::to_string(i)), 1u) << "record " << i;
    // Lines 3 to 36.5: 34 records a page.
    expectAt(shortPage.find("34"), x(0), y(36), "the last record of page 1");
    expectAt(shortPage.find("35"), x(0), y(3), "the first of page 2");
    EXPECT_EQ(shortPage.pages(), 4);
}

}  // namespace
}  // namespace tabrook::testing

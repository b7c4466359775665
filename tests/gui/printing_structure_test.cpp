// The table structure reports with the recording printer, on databases made for each case:
// "Current Table" (one column, rows 1.2 lines apart, new page at line 4) and "All Tables" (two
// halves, the fit test, continuations at line 4 or, inside index rows, line 3), and the mended
// page break on a page shorter than the fixed limits.
#include <set>

#include "printing/structure_report.h"
#include "tests/gui/printing_recorder.h"
#include "tests/gui/tbrk_fixture.h"
#include "ui/printer.h"
#include "ui/screen.h"
#include "ui/toolkit_error.h"

namespace tabrook::testing {
namespace {

struct TableSpec {
    std::string name;
    int fields;   // Long fields F0, F1, ...
    int indexes;  // Idx0 on F0, Idx1 on F1, ...; past the fields on two fields
};

class PrintingStructureTest : public TbrkTest {
  protected:
    void SetUp() override {
        TbrkTest::SetUp();
        ui::Printer() = ui::PrinterObject{};
    }
    void TearDown() override {
        ui::Printer() = ui::PrinterObject{};
        TbrkTest::TearDown();
    }

    // A new database with `tables`, opened through the main window.
    void openDatabase(const std::vector<TableSpec>& tables, const std::string& name = "made.mdb") {
        const std::string path = dir.file(name);
        Database db = DBEngine::instance().CreateDatabase(path);
        for (const TableSpec& spec : tables) {
            TableDef table = db.CreateTableDef(spec.name);
            for (int i = 0; i < spec.fields; ++i)
                table.Fields().Append(table.CreateField("F" + std::to_string(i), 4));
            db.TableDefs().Append(table);
            TableDef stored = db.TableDefs()[spec.name];
            for (int i = 0; i < spec.indexes; ++i) {
                Index index = stored.CreateIndex("Idx" + std::to_string(i));
                const int f = spec.fields;
                index.SetFields(i < f ? "F" + std::to_string(i)
                                      : "F" + std::to_string(i - f) + ";F" +
                                            std::to_string(i - f + 1));
                stored.Indexes().Append(index);
            }
        }
        db.Close();
        openFile(path);
    }
    // The grid of the recorder's default font (Arial 10): 40 pixels a column, 80 a line.
    static double x(double column) { return 40 + column * 40; }
    static double y(double line) { return line * 80; }
    // Every text drawn, as a set of their contents.
    std::multiset<std::string> drawn() const {
        std::multiset<std::string> out;
        for (const PrintEvent& e : recorder.texts()) out.insert(e.text);
        return out;
    }

    PrinterRecorder recorder{4800, 6400};
    ui::PrinterDeviceScope deviceScope{recorder};
};

void expectAt(const PrintEvent* e, double x, double y, const std::string& what) {
    ASSERT_NE(e, nullptr) << what << " was not printed";
    EXPECT_DOUBLE_EQ(e->x, x) << what;
    EXPECT_NEAR(e->y, y, 1e-9) << what;
}

TEST_F(PrintingStructureTest, CurrentTablePrintsTitleNameHeadingsRowsAndRules) {
    const std::string path = dir.file("orders.mdb");
    {
        Database db = DBEngine::instance().CreateDatabase(path);
        TableDef table = db.CreateTableDef("Orders");
        table.Fields().Append(table.CreateField("Customer Name", 10, 50));
        table.Fields().Append(table.CreateField("Amount", 5));
        table.Fields().Append(table.CreateField("When", 8));
        db.TableDefs().Append(table);
        TableDef stored = db.TableDefs()["Orders"];
        Index primary = stored.CreateIndex("PrimaryKey");
        primary.SetFields("+Customer Name;+Amount;-When");
        primary.SetPrimary(true);
        stored.Indexes().Append(primary);
        Index byWhen = stored.CreateIndex("ByWhen");
        byWhen.SetFields("When");
        stored.Indexes().Append(byWhen);
        db.Close();
    }
    openFile(path);
    clickTable("Orders");
    form->opPrintOne.action()->trigger();

    // Times New Roman 10 is measured: 40 a column, 80 a line, as in Arial 10.
    const PrintEvent* title = recorder.find("Table Structure within - orders.mdb");
    ASSERT_NE(title, nullptr);
    EXPECT_DOUBLE_EQ(title->x, (4800 - title->text.size() * 40) / 2.0);
    EXPECT_DOUBLE_EQ(title->y, 80);
    EXPECT_TRUE(title->font.bold && title->font.underline);
    EXPECT_EQ(title->font.name, "Times New Roman");
    const PrintEvent* name = recorder.find("Table Name - ORDERS");
    expectAt(name, x(0), y(4), "table name");
    EXPECT_TRUE(name->font.bold && !name->font.underline);

    const std::pair<const char*, double> fieldHeads[] = {
        {"Field Name", 0}, {"Type", 15}, {"Size", 32}, {"Attribs", 37}};
    for (auto [text, column] : fieldHeads) expectAt(recorder.find(text), x(column), y(6), text);
    expectAt(recorder.find("Customer Name"), x(0), y(7.6), "first field");
    expectAt(recorder.find("Text"), x(15), y(7.6), "its type");
    expectAt(recorder.find(" 50"), x(32), y(7.6), "its size as a number");
    expectAt(recorder.find("Currency"), x(15), y(8.8), "second field");
    expectAt(recorder.find("Date/Time"), x(15), y(10), "third field");
    EXPECT_FALSE(recorder.find("Customer Name")->font.bold);

    // After three fields the line is 11.2; the index headings go one line lower.
    const std::pair<const char*, double> indexHeads[] = {
        {"Index Name", 0}, {"Fields Indexed", 15}, {"Unique", 32}, {"Primary", 37}};
    for (auto [text, column] : indexHeads) expectAt(recorder.find(text), x(column), y(12.2), text);
    // The index rows in the engine's order of the indexes.
    const Indexes indexes = AppState.Db->TableDefs()["Orders"].Indexes();
    const bool primaryFirst = indexes[0].Name() == "PrimaryKey";
    const double primaryLine = primaryFirst ? 13.7 : 14.9, otherLine = primaryFirst ? 14.9 : 13.7;
    expectAt(recorder.find("PrimaryKey"), x(0), y(primaryLine), "primary key");
    expectAt(recorder.find("+Customer Name;+Amou"), x(15), y(primaryLine),
             "field list cut to 20 characters");
    expectAt(recorder.find("ByWhen"), x(0), y(otherLine), "other index");
    expectAt(recorder.find("+When"), x(15), y(otherLine), "its fields");
    for (const auto& [line, flag] :
         {std::pair{primaryLine, "True"}, std::pair{otherLine, "False"}}) {
        int flags = 0;
        for (const PrintEvent& e : recorder.texts())
            if ((e.x == x(32) || e.x == x(37)) && std::abs(e.y - y(line)) < 1e-9)
                flags += e.text == flag;
        EXPECT_EQ(flags, 2) << "Unique and Primary print " << flag;
    }

    const auto rules = recorder.rules();
    ASSERT_EQ(rules.size(), 3u);
    const double ruleEnd = 4800 - (40 + 37 * 40);
    const std::tuple<double, int> expected[] = {{7.1, 2}, {13.3, 1}, {16.9, 4}};
    for (size_t i = 0; i < rules.size(); ++i) {
        EXPECT_DOUBLE_EQ(rules[i].x, 40);
        EXPECT_DOUBLE_EQ(rules[i].x2, ruleEnd);
        EXPECT_NEAR(rules[i].y, y(std::get<0>(expected[i])), 1e-9);
        EXPECT_EQ(rules[i].pen, std::get<1>(expected[i]));
    }
    EXPECT_EQ(recorder.documentsEnded(), 1);
    EXPECT_EQ(recorder.pages(), 1);
    EXPECT_EQ(ui::Screen::MousePointer(), ui::pointer::Default);
    EXPECT_FALSE(form->cWorking.Visible());
    EXPECT_EQ(form->cWorking.Caption(), "Working ! Please Wait...");
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(PrintingStructureTest, CurrentTableContinuesAtLineFourWithoutHeadings) {
    openDatabase({{"Wide", 60, 2}});
    clickTable("Wide");
    form->opPrintOne.action()->trigger();
    // Field k is on line 7.6 + 1.2 k; after field 47 (line 64) the line passes 64.
    expectAt(recorder.find("F47"), x(0), y(64), "last field of page 1");
    const PrintEvent* next = recorder.find("F48");
    expectAt(next, x(0), y(4), "first field of page 2");
    EXPECT_EQ(next->page, 2);
    EXPECT_EQ(recorder.find("F47")->page, 1);
    EXPECT_EQ(drawn().count("Field Name"), 1u);
    EXPECT_EQ(drawn().count("Table Name - WIDE"), 1u);
    EXPECT_EQ(drawn().count("Table Structure within - made.mdb"), 1u);
    // 12 fields on page 2 end at line 18.4; the index headings follow one line lower.
    expectAt(recorder.find("Index Name"), x(0), y(19.4), "index headings on page 2");
    EXPECT_EQ(recorder.pages(), 2);
}

TEST_F(PrintingStructureTest, TableWithoutIndexesStillPrintsBothHeadingsAndRules) {
    openDatabase({{"Bare", 1, 0}});
    clickTable("Bare");
    form->opPrintOne.action()->trigger();
    EXPECT_NE(recorder.find("Field Name"), nullptr);
    EXPECT_NE(recorder.find("Index Name"), nullptr);
    EXPECT_EQ(recorder.rules().size(), 3u);
}

TEST_F(PrintingStructureTest, AFieldTypeWithoutANameGetsAnEmptyTypeCellAndTheRowStillPrints) {
    REQUIRE_FIXTURES();
    openFixture("testV1997.mdb");
    script.answerMessage(1);  // the table list's box for the replication ID field
    clickTable("Table4");
    script.answerMessage(1);  // and the report's
    form->opPrintOne.action()->trigger();
    EXPECT_EQ(script.messages().size(), 2u);
    expectAt(recorder.find("data"), x(0), y(8.8), "the second field's name");
    expectAt(recorder.find(" 16"), x(32), y(8.8), "its size");
}

TEST_F(PrintingStructureTest, AllTablesPrintsEachUserTableInTheLeftHalf) {
    openDatabase({{"alpha", 2, 1}, {"Beta", 1, 0}});
    form->opPrintAll.action()->trigger();
    // The empty text at the top left opens the page before the report's font is chosen.
    const PrintEvent& first =
        recorder.events()[0].kind == PrintEvent::Text ? recorder.events()[0] : recorder.events()[1];
    EXPECT_EQ(first.text, "");
    const PrintEvent* title = recorder.find("Table Structures for - made.mdb");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->font.size, 10);
    EXPECT_DOUBLE_EQ(title->y, 80);
    expectAt(recorder.find("Table Name - ALPHA"), x(0), y(4), "first table");
    EXPECT_EQ(recorder.find("Table Name - ALPHA")->font.size, 8);
    const std::pair<const char*, double> heads[] = {
        {"Field Name", 0}, {"Type", 13}, {"Size", 28}, {"Attribs", 32}};
    for (auto [text, column] : heads) expectAt(recorder.find(text), x(column), y(5), text);
    expectAt(recorder.find("F0"), x(0), y(6.2), "first field");
    expectAt(recorder.find("F1"), x(0), y(7.2), "second field");
    expectAt(recorder.find("Index Name"), x(0), y(8.5), "index headings");
    expectAt(recorder.find("Idx0"), x(0), y(9.7), "the index");
    expectAt(recorder.find("Table Name - BETA"), x(0), y(11.7), "second table");
    const auto rules = recorder.rules();
    ASSERT_EQ(rules.size(), 6u);
    const std::tuple<double, int> expected[] = {{5.9, 2}, {9.4, 1}, {10.9, 2}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(rules[i].x, 40);
        EXPECT_DOUBLE_EQ(rules[i].x2, 4800 - (40 + 42 * 40)) << "a left-half rule";
        EXPECT_NEAR(rules[i].y, y(std::get<0>(expected[i])), 1e-9);
        EXPECT_EQ(rules[i].pen, std::get<1>(expected[i]));
    }
    for (const PrintEvent& e : recorder.texts())
        EXPECT_EQ(e.text.rfind("Table Name - MSYS", 0), std::string::npos);
    EXPECT_EQ(recorder.pages(), 1);
    EXPECT_EQ(form->cWorking.Caption(), "Working ! Please Wait...");
}

TEST_F(PrintingStructureTest, AllTablesMeasuresInThePrintersFontBeforeChoosingItsOwn) {
    openDatabase({{"alpha", 1, 0}});
    ui::Printer().setFontSize(12);  // 48 a column, 96 a line
    form->opPrintAll.action()->trigger();
    expectAt(recorder.find("Type"), 48 + 13 * 48, 5 * 96, "field heading in the size-12 grid");
}

TEST_F(PrintingStructureTest, AllTablesMovesALongFirstTableToTheRightHalf) {
    openDatabase({{"Long", 31, 30}});  // 61 fields and indexes: 4 + 61 passes 64
    form->opPrintAll.action()->trigger();
    expectAt(recorder.find("Table Name - LONG"), x(42), y(4), "the table in the right half");
    for (const PrintEvent& e : recorder.texts()) {
        if (e.page == 1 && e.y > y(2)) {
            EXPECT_GE(e.x, x(42)) << e.text << " in the left half";
        }
    }
    const auto rules = recorder.rules();
    ASSERT_FALSE(rules.empty());
    EXPECT_DOUBLE_EQ(rules[0].x, x(42));
    EXPECT_DOUBLE_EQ(rules[0].x2, 4800 - 40) << "a right-half rule runs to the right margin";
}

TEST_F(PrintingStructureTest, AllTablesContinuesIndexRowsOnANewPageOrAtLineThreeOfTheRightHalf) {
    // "First" goes to the right half (61 rows); its index rows pass 64 there after Idx26 and go
    // on at line 4 of page 2. "Second" fits below them in the left half; its index rows pass 64
    // after Idx26 and go on at line 3 of the right half.
    openDatabase({{"First", 30, 31}, {"Second", 25, 29}});
    form->opPrintAll.action()->trigger();
    std::vector<PrintEvent> first, second;
    bool inSecond = false;
    for (const PrintEvent& e : recorder.texts()) {
        if (e.text == "Table Name - SECOND") inSecond = true;
        if (e.text.rfind("Idx", 0) == 0) (inSecond ? second : first).push_back(e);
    }
    ASSERT_EQ(first.size(), 31u);
    ASSERT_EQ(second.size(), 29u);
    EXPECT_EQ(first[26].page, 1);
    EXPECT_DOUBLE_EQ(first[26].x, x(42));
    EXPECT_NEAR(first[26].y, y(63.7), 1e-9);
    EXPECT_EQ(first[27].page, 2);
    expectAt(&first[27], x(0), y(4), "Idx27 of First");
    expectAt(recorder.find("Table Name - SECOND"), x(0), y(9), "Second after First's closing rule");
    EXPECT_EQ(second[26].page, 2);
    EXPECT_DOUBLE_EQ(second[26].x, x(0));
    expectAt(&second[27], x(42), y(3), "Idx27 of Second");
    EXPECT_EQ(second[27].page, 2);
    EXPECT_EQ(recorder.pages(), 2);
}

TEST_F(PrintingStructureTest, ADatabaseWithoutUserTablesPrintsTheTitleOnOnePage) {
    openDatabase({});
    form->opPrintAll.action()->trigger();
    const auto texts = recorder.texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Table Structures for - made.mdb");
    EXPECT_EQ(recorder.pages(), 1);
    EXPECT_EQ(recorder.documentsEnded(), 1);
}

// The mended page break: on a page of 36 lines no row may vanish below the page.
TEST_F(PrintingStructureTest, OnAShortPageNoFieldOrIndexIsLost) {
    PrinterRecorder shortPage(4800, 3000);  // 37.5 lines: the last whole row starts at 36.5
    ui::PrinterDeviceScope shortScope(shortPage);
    openDatabase({{"Wide", 60, 20}, {"Other", 40, 12}});
    clickTable("Wide");
    form->opPrintOne.action()->trigger();
    form->opPrintAll.action()->trigger();
    for (int document = 0; document < 2; ++document) {
        int fields = 0, indexes = 0;
        for (const PrintEvent& e : shortPage.texts()) {
            if (e.document != document) continue;
            EXPECT_LE(e.y + PrinterRecorder::lineHeight(10), 3000)
                << e.text << " reaches below the page";
            fields += e.text.size() > 1 && e.text[0] == 'F' &&
                      isdigit(static_cast<unsigned char>(e.text[1]));
            indexes += e.text.rfind("Idx", 0) == 0;
        }
        EXPECT_EQ(fields, document == 0 ? 60 : 100) << "document " << document;
        EXPECT_EQ(indexes, document == 0 ? 20 : 32) << "document " << document;
        EXPECT_GT(shortPage.pages(document), 1);
    }
}

// A page narrower than the right half's columns: every half is a left half on its own page.
TEST_F(PrintingStructureTest, OnANarrowPageEveryRowStaysInTheLeftHalf) {
    PrinterRecorder narrow(2400, 6400);  // 60 columns: column 42 + 32 lies beyond the page
    ui::PrinterDeviceScope narrowScope(narrow);
    openDatabase({{"Long", 31, 30}, {"Next", 40, 10}});
    form->opPrintAll.action()->trigger();
    int fields = 0, indexes = 0;
    for (const PrintEvent& e : narrow.texts()) {
        if (e.y > y(2)) {
            EXPECT_LT(e.x, x(42)) << e.text;
        }
        fields +=
            e.text.size() > 1 && e.text[0] == 'F' && isdigit(static_cast<unsigned char>(e.text[1]));
        indexes += e.text.rfind("Idx", 0) == 0;
    }
    EXPECT_EQ(fields, 71);
    EXPECT_EQ(indexes, 40);
    expectAt(narrow.find("Table Name - LONG"), x(0), y(4), "a long first table on page 2");
    EXPECT_EQ(narrow.find("Table Name - LONG")->page, 2);
}

// A printer that fails every output: each failing step shows its box and the report still ends.
class FailingPrinter : public PrinterRecorder {
  public:
    void drawText(double, double, const std::string&) override { fail(); }
    void drawLine(double, double, double, double, int, uint32_t) override { fail(); }
    void newPage() override { fail(); }
    void endDoc() override { fail(); }

  private:
    [[noreturn]] static void fail() { throw ui::ToolkitError(482, "Printer error"); }
};

TEST_F(PrintingStructureTest, AFailingPrinterGivesABoxPerStepAndTheReportRunsToItsEnd) {
    FailingPrinter failing;
    ui::PrinterDeviceScope failingScope(failing);
    openDatabase({{"Small", 2, 1}});
    clickTable("Small");
    script.answerEveryMessage(1);
    form->opPrintOne.action()->trigger();
    // Title, table name, 4 + 4 headings, 2 x 4 field cells, 4 index cells, 3 rules, EndDoc.
    const auto boxes = script.messages();
    EXPECT_EQ(boxes.size(), 1u + 1u + 8u + 8u + 4u + 3u + 1u);
    for (const Prompt& box : boxes) {
        EXPECT_NE(box.text.find("in section n/a"), std::string::npos);
        EXPECT_NE(box.text.find("Printer error  No.482"), std::string::npos);
    }
    EXPECT_EQ(ui::Screen::MousePointer(), ui::pointer::Default);
    EXPECT_FALSE(form->cWorking.Visible());

    script.clear();
    form->opPrintAll.action()->trigger();
    EXPECT_FALSE(script.messages().empty());
    for (const Prompt& box : script.messages())
        EXPECT_NE(box.text.find("in section print all"), std::string::npos);
    EXPECT_EQ(ui::Screen::MousePointer(), ui::pointer::Default);
}

}  // namespace
}  // namespace tabrook::testing

// The page grid with the recording printer: measuring, the column and line arithmetic, the
// alignment codes, texts and rules skipped beyond the page, texts cut at its right edge.
#include <gtest/gtest.h>

#include <functional>

#include "printing/page_grid.h"
#include "shell/app_state.h"
#include "shell/error_trap.h"
#include "tests/gui/printing_recorder.h"
#include "tests/gui/scripted_prompter.h"
#include "ui/printer.h"
#include "ui/toolkit_error.h"

namespace tabrook::testing {
namespace {

// The grid functions work on two globals, AppState and ui::Printer(), so the fixture resets both
// before and after each test. Without that, a scale mode, font or margin set by one test would
// shift the positions expected by the next.
class PrintingGridTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AppState = AppStateRecord{};
        ui::Printer() = ui::PrinterObject{};
        Err().Clear();
    }
    void TearDown() override {
        ui::Printer() = ui::PrinterObject{};
        AppState = AppStateRecord{};
        // Fails a test that queued an answer for a message box that was not shown.
        EXPECT_TRUE(script.allUsed());
    }
    // Measures in Arial 10: "A" is 40 by 80 pixels, so LeftMargin and CharWidth are 40.
    void measure() { MeasurePrinter("test"); }

    // The order of these members matters. Each scope refers to the object declared before it, and
    // members are destroyed in reverse, so a scope ends while its recorder or prompter still
    // exists.
    PrinterRecorder recorder{4800, 6400};
    ui::PrinterDeviceScope deviceScope{recorder};
    ScriptedPrompter script;
    ui::PrompterScope prompterScope{script};
};

// At 12 points the recorder gives 12 * 4 = 48 pixels a character and 12 * 8 = 96 a line.
// LeftMargin and CharWidth are both one character wide.
TEST_F(PrintingGridTest, MeasuringSetsPixelsAndTheMetricsOfTheFontOfTheMoment) {
    ui::Printer().setFontSize(12);
    measure();
    EXPECT_EQ(ui::Printer().ScaleMode(), 3);
    EXPECT_EQ(AppState.LeftMargin, 48);
    EXPECT_EQ(AppState.CharWidth, 48);
    EXPECT_EQ(AppState.LineHeight, 96);
    EXPECT_EQ(AppState.PageWidth, 4800);
    EXPECT_EQ(AppState.TopMargin.scaled, 0);
    // A later font change keeps the grid of the measuring font.
    ui::Printer().setFontSize(20);
    PrintAt(2, 1, "", "x");
    EXPECT_DOUBLE_EQ(recorder.find("x")->x, 48 + 2 * 48);
    EXPECT_DOUBLE_EQ(recorder.find("x")->y, 96);
}

// AppState.PageWidth is a 16-bit value with a maximum of 32767, so a page of 40000 pixels
// overflows and is reported as error 6. The 777 put there first shows that the failed step stored
// nothing.
TEST_F(PrintingGridTest, AMeasurementOutsideSixteenBitsIsReportedAndKeepsTheOldValue) {
    PrinterRecorder wide(40000, 6400);
    ui::PrinterDeviceScope wideScope(wide);
    AppState.PageWidth = 777;
    script.answerMessage(1);
    MeasurePrinter("print all");
    EXPECT_EQ(AppState.PageWidth, 777);
    EXPECT_EQ(AppState.CharWidth, 40) << "the steps after the failing one still run";
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_NE(script.messages()[0].text.find("in section print all"), std::string::npos);
    EXPECT_NE(script.messages()[0].text.find("No.6"), std::string::npos);
}

// Without a known code, x is LeftMargin + column * CharWidth. "RE" ends the text one margin before
// the right page edge: 4800 - 240 = 4560. "RJ" takes the column as the place where the text ends:
// 40 + 400 - 200 = 240. Unknown codes, such as "rj" and "XX", fall back to the plain placement.
TEST_F(PrintingGridTest, AlignmentCodesPlaceTheText) {
    measure();
    const std::string text = "abcde";  // 200 pixels wide
    struct Case {
        int16_t column;
        double line;
        const char* alignment;
        double x, y;
    } cases[] = {
        {0, 0, "", 40, 0},            // line 0 is the top of the printable area
        {5, 1, "", 40 + 5 * 40, 80},  // one LineHeight below
        {3, 2.5, "", 160, 200},       // fractional lines are not rounded
        {0, 1, "CE", (4800 - 200) / 2.0, 80},
        {30, 1, "CE", (4800 - 200) / 2.0, 80},  // the column is ignored
        {7, 3, "RE", 4800 - (40 + 200), 240},
        {10, 3, "RJ", 40 + 400 - 200, 240},
        {10, 3, "rj", 40 + 400, 240},  // codes are compared exactly
        {4, 0.9, "XX", 200, 72},
    };
    for (const Case& c : cases) {
        // All cases print the same text and find() returns the first match, so old events must go.
        // Assigning in place keeps the same object, to which deviceScope still refers.
        recorder = PrinterRecorder{4800, 6400};
        PrintAt(c.column, c.line, c.alignment, text);
        const PrintEvent* e = recorder.find(text);
        ASSERT_NE(e, nullptr) << c.alignment << " " << c.column;
        EXPECT_DOUBLE_EQ(e->x, c.x) << c.alignment << " " << c.column;
        EXPECT_DOUBLE_EQ(e->y, c.y) << c.alignment << " " << c.column;
    }
}

TEST_F(PrintingGridTest, CentredTextMayStartAtAHalfPixel) {
    measure();
    PrintAt(0, 1, "CE", "abc");  // 120 wide: (4800 - 120) / 2 = 2340; "abcd" would be whole too
    PrintAt(0, 1, "CE", "x");    // 40 wide
    // At 10.125 points a character is 40.5 wide, so the centred start is 2379.75. It must reach
    // the device unrounded.
    ui::Printer().setFontSize(10.125);  // 40.5 pixels a character
    PrintAt(0, 2, "CE", "y");
    EXPECT_DOUBLE_EQ(recorder.find("y")->x, (4800 - 40.5) / 2);
}

// Only positions strictly greater than the page size are skipped, so y = 6400 still prints. The
// long text has 4800 - 4440 = 360 pixels left, exactly nine characters of 40; one that ends on the
// edge is kept.
TEST_F(PrintingGridTest, TextsBeyondThePageAreSkippedAndTextsPastTheEdgeAreCut) {
    measure();
    PrintAt(120, 1, "", "beyond");            // x = 4840 > 4800
    PrintAt(0, 80.5, "", "below");            // y = 6440 > 6400
    PrintAt(0, 80, "", "last");               // y = 6400: inside
    PrintAt(110, 2, "", "0123456789ABCDEF");  // starts at 4440: 9 characters fit
    EXPECT_EQ(recorder.find("beyond"), nullptr);
    EXPECT_EQ(recorder.find("below"), nullptr);
    EXPECT_NE(recorder.find("last"), nullptr);
    const auto texts = recorder.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].text, "012345678");
    EXPECT_EQ(recorder.pages(), 1) << "the helpers never start a page";
}

// Zero counts as positive here and gets the blank too, while a minus sign takes the blank's place.
TEST_F(PrintingGridTest, NumbersPrintWithABlankInPlaceOfThePlusSign) {
    measure();
    PrintAt(0, Lines(1), "", int64_t{50});
    PrintAt(0, Lines(2), "", int64_t{0});
    PrintAt(0, Lines(3), "", int64_t{-17});
    const auto texts = recorder.texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, " 50");
    EXPECT_EQ(texts[1].text, " 0");
    EXPECT_EQ(texts[2].text, "-17");
}

// The second argument counts columns inward from the right margin. The rule with 42 and 37
// therefore runs from 40 + 1680 = 1720 to 4800 - 1520 = 3280.
TEST_F(PrintingGridTest, RulesRunBetweenTheMarginsAndAreSkippedByTheirRightEnd) {
    measure();
    // A pen of 3 set beforehand shows that the rule leaves the pen at 1 and does not restore the
    // earlier width.
    ui::Printer().setDrawWidth(3);
    PrintRule(0, 0, Lines(2), 2);
    EXPECT_EQ(ui::Printer().DrawWidth(), 1) << "the pen is 1 again after a rule";
    PrintRule(42, 37, Lines(3.1), 4);
    PrintRule(0, -2, Lines(4), 1);  // right end 4840: beyond the page although the start is inside
    PrintRule(0, 0, Lines(81), 1);  // below the page
    const auto rules = recorder.rules();
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_DOUBLE_EQ(rules[0].x, 40);
    EXPECT_DOUBLE_EQ(rules[0].x2, 4800 - 40);
    EXPECT_DOUBLE_EQ(rules[0].y, 160);
    EXPECT_DOUBLE_EQ(rules[0].y2, 160);
    EXPECT_EQ(rules[0].pen, 2);
    EXPECT_DOUBLE_EQ(rules[1].x, 40 + 42 * 40);
    EXPECT_DOUBLE_EQ(rules[1].x2, 4800 - (40 + 37 * 40));
    EXPECT_DOUBLE_EQ(rules[1].y, 3.1 * 80);
    EXPECT_EQ(rules[1].pen, 4);
}

TEST_F(PrintingGridTest, LineNumbersAddUpExactly) {
    Currency line = Lines(4);
    for (int i = 0; i < 50; ++i) line = PlusLines(line, 1.2);
    EXPECT_EQ(line.scaled, Lines(64).scaled);
    line = PlusLines(line, 0.3);
    line = PlusLines(line, 0.9);
    EXPECT_EQ(line.scaled, 652000);
}

TEST_F(PrintingGridTest, RowLimitIsTheFixedLineUnlessThePageIsShorter) {
    measure();  // 6400 high, 80 a line: a row on line 79 ends at the page's foot
    EXPECT_DOUBLE_EQ(RowLimit(64, 4), 64);
    EXPECT_DOUBLE_EQ(RowLimit(112, 3), 79);
    // Nothing is measured again here, so a line stays 80 pixels high while the page height comes
    // from the new device. 200 / 80 - 1 = 1.5 lies above the first row, hence 4.
    PrinterRecorder tiny(4800, 200);
    ui::PrinterDeviceScope tinyScope(tiny);
    EXPECT_DOUBLE_EQ(RowLimit(64, 4), 4) << "at least one row a page";
}

// Six characters fill 240 pixels exactly and fit; with 239 only five do. The umlauts take two
// bytes each in UTF-8, so a cut by bytes could split one. A width below one character gives an
// empty text.
TEST_F(PrintingGridTest, FitToWidthKeepsWholeCharacters) {
    measure();
    EXPECT_EQ(FitToWidth("abcdef", 240), "abcdef");
    EXPECT_EQ(FitToWidth("abcdef", 239), "abcde");
    EXPECT_EQ(FitToWidth("äöüß", 100), "äö");
    EXPECT_EQ(FitToWidth("abc", 10), "");
}

// An inch is 1440 twips and 600 device pixels, so a twip position is multiplied by 600 / 1440 on
// its way to the recorder: 1440 becomes 600 and 720 becomes 300.
TEST_F(PrintingGridTest, ThePrinterObjectWorksInTwipsUntilSetToPixels) {
    auto& printer = ui::Printer();
    EXPECT_EQ(printer.ScaleMode(), 1);
    EXPECT_DOUBLE_EQ(printer.ScaleWidth(), 4800 * 1440 / 600.0);
    EXPECT_DOUBLE_EQ(printer.TextWidth("AB"), 80 * 1440 / 600.0);
    printer.setCurrentX(1440);
    printer.setCurrentY(720);
    printer.Print("inch");
    EXPECT_DOUBLE_EQ(recorder.find("inch")->x, 600);
    EXPECT_DOUBLE_EQ(recorder.find("inch")->y, 300);
    // Printing ends the line: the next text goes one line lower at the left edge.
    EXPECT_DOUBLE_EQ(printer.CurrentX(), 0);
    // One line of 80 pixels is 192 twips, so the next text starts at 912.
    EXPECT_DOUBLE_EQ(printer.CurrentY(), 720 + 80 * 1440 / 600.0);
}

TEST_F(PrintingGridTest, InvalidPrinterPropertiesRaise380AndKeepTheOldValue) {
    auto& printer = ui::Printer();
    // One bad value for each setter, held as lambdas so that a single loop can check them all.
    const std::function<void()> invalid[] = {
        [&] { printer.setScaleMode(2); }, [&] { printer.setOrientation(3); },
        [&] { printer.setFontSize(0); },  [&] { printer.setDrawWidth(0); },
        [&] { printer.setFontName(""); },
    };
    for (const auto& set : invalid) {
        try {
            set();
            ADD_FAILURE() << "no error";
        } catch (const ui::ToolkitError& e) {
            EXPECT_EQ(e.number, 380);
        }
    }
    // These are the defaults from SetUp, so a setter must reject a value before storing it.
    EXPECT_EQ(printer.ScaleMode(), 1);
    EXPECT_EQ(printer.Orientation(), 1);
    EXPECT_EQ(printer.FontSize(), 10);
    EXPECT_EQ(printer.DrawWidth(), 1);
    EXPECT_EQ(printer.FontName(), "Arial");
}

}  // namespace
}  // namespace tabrook::testing

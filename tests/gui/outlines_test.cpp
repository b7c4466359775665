// Outline painting on real forms (the lines drawn and the pixels they leave) and FindListItem.
#include "shell/outlines.h"

#include <QApplication>

#include "tests/gui/gui_helpers.h"
#include "tests/gui/tbrk_fixture.h"
#include "ui/colors.h"
#include "ui/grid.h"
#include "ui/image.h"
#include "ui/label.h"
#include "ui/text_box.h"

namespace tabrook::testing {
namespace {

// Form that frames its tagged controls whenever it paints. A test sets pen before Show, because
// the paint handler reads it at that moment, and finds the result in drawnLines().
class OutlinedForm : public ui::Form {
public:
    OutlinedForm() : ui::Form("F") { setSize(6000, 4000); }
    int16_t pen = 1;

protected:
    void Form_Paint() override { PaintOutlines(*this, pen); }
};

// The box spans 600 to 3600 across and 600 to 2100 down. With a pen of 1 the frame lies 10 twips
// outside it, so it runs from 590 to 3610 and from 590 to 2110. The order of drawing is part of
// the check: top, left, right, bottom.
TEST(PaintOutlinesTest, FramesTenTwipsOutsideGreyAboveLeftWhiteRightBelow) {
    OutlinedForm form;
    auto& box = form.add<ui::TextBox>("tSQL", true);
    box.Move(600, 600, 3000, 1500);
    box.setTag("Outline");
    form.Show();
    form.Refresh();
    const auto& lines = form.drawnLines();
    // Exactly four lines are accepted after Show and Refresh together, so drawnLines() must hold a
    // single painting. The assertion also stops the test before the loop would index past the end.
    ASSERT_EQ(lines.size(), 4u);
    const ui::DrawnLine expected[] = {
        {590, 590, 3610, 590, ui::color::Grey, 1},   {590, 590, 590, 2110, ui::color::Grey, 1},
        {3610, 590, 3610, 2110, ui::color::White, 1}, {3610, 2110, 590, 2110, ui::color::White, 1},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].x1, expected[i].x1) << i;
        EXPECT_EQ(lines[i].y1, expected[i].y1) << i;
        EXPECT_EQ(lines[i].x2, expected[i].x2) << i;
        EXPECT_EQ(lines[i].y2, expected[i].y2) << i;
        EXPECT_EQ(lines[i].color, expected[i].color) << i;
        EXPECT_EQ(lines[i].width, 1) << i;
    }
    // The painter draws in grey and white, so a black ForeColor here shows that the colour was put
    // back. A width of 1 equals the pen just used; the next test checks the width with a pen of 3.
    EXPECT_EQ(form.DrawWidth(), 1);
    EXPECT_EQ(form.ForeColor(), ui::color::Black);
    // On screen: grey just above the box, white just below it, the window grey far away.
    const QImage image = grabForm(form);
    EXPECT_EQ(pixelAt(image, 2000, 590), ui::color::Grey);
    EXPECT_EQ(pixelAt(image, 590, 1200), ui::color::Grey);
    EXPECT_EQ(pixelAt(image, 2000, 2110), ui::color::White);
    EXPECT_EQ(pixelAt(image, 3610, 1200), ui::color::White);
    EXPECT_EQ(pixelAt(image, 5000, 3500), ui::color::LightGrey);
}

// The gap is ten twips for each unit of pen width: 1000 - 3 * 10 = 970 for the left edge.
TEST(PaintOutlinesTest, PenWidthScalesTheGapAndIsPutBack) {
    OutlinedForm form;
    auto& list = form.add<ui::ListBox>("L");
    list.Move(1000, 1000, 1000, 1000);
    list.setTag("outline");
    form.pen = 3;
    form.Show();
    form.Refresh();
    ASSERT_EQ(form.drawnLines().size(), 4u);
    EXPECT_EQ(form.drawnLines()[0].x1, 970);
    EXPECT_EQ(form.drawnLines()[0].width, 3);
    EXPECT_EQ(form.DrawWidth(), 1);
}

// The word may stand anywhere inside the tag, so "NoOutlines" counts, while "Outlin" and "Out
// line" do not hold it unbroken. A hidden control gets no frame whatever its tag says.
TEST(PaintOutlinesTest, OnlyVisibleControlsWhoseTagHoldsOutlineInAnyCase) {
    struct Case {
        const char* tag;
        bool visible;
        bool outlined;
    } cases[] = {
        {"Outline", true, true},      {"OUTLINE", true, true},   {"oUtLiNe", true, true},
        {"Field Outline Clr", true, true}, {"NoOutlines", true, true}, {"Outline", false, false},
        {"", true, false},            {"Outlin", true, false},   {"Out line", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // A new form for each case keeps the lines of the previous case out of the count.
        OutlinedForm form;
        auto& grid = form.add<ui::Grid>("Grid1");
        grid.Move(500, 500, 2000, 1000);
        grid.setTag(c.tag);
        grid.setVisible(c.visible);
        form.Show();
        form.Refresh();
        EXPECT_EQ(form.drawnLines().size(), c.outlined ? 4u : 0u);
    }
}

// The failing control is added first, so the label's four lines prove that the loop goes on after
// an error.
TEST(PaintOutlinesTest, AFailingControlIsReportedAndTheOthersStillFramed) {
    ScriptedPrompter script;
    ui::PrompterScope scope(script);
    script.answerMessage(1);
    OutlinedForm form;
    auto& line = form.add<ui::LineControl>("Line1", 0, 300, 6000, 300, ui::color::Grey);
    line.setTag("Outline");  // a line has no position or size
    auto& label = form.add<ui::Label>("Lbl", "x");
    label.Move(1000, 1000, 500, 300);
    label.setTag("Outline");
    form.Show();
    form.Refresh();
    EXPECT_EQ(form.drawnLines().size(), 4u);
    const auto boxes = script.messages();
    ASSERT_EQ(boxes.size(), 1u);
    // rfind with position 0 is a test for the beginning of the text: it returns 0 only when the
    // message starts with this piece.
    EXPECT_EQ(boxes[0].text.rfind("Please note the following...\r\nin section n/a\r\n", 0), 0u);
    EXPECT_TRUE(boxes[0].text.ends_with("  No.438"));
}

TEST_F(TbrkTest, MainWindowOutlinesItsThreeLists) {
    form->Refresh();
    const auto& lines = form->drawnLines();
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0].x1, 335);   // List1 at 345, 1065
    EXPECT_EQ(lines[0].y1, 1055);
    EXPECT_EQ(lines[4].x1, 2900);  // List2 at 2910
    EXPECT_EQ(lines[11].y1, 4230 + 705 + 10);  // Grid1's bottom edge
    const QImage image = grabForm(*form);
    EXPECT_EQ(pixelAt(image, 1000, 1055), ui::color::Grey);
    EXPECT_EQ(pixelAt(image, 1000, 1065 + 2955 + 10), ui::color::White);
    // The etched rule under the header: grey over white.
    EXPECT_EQ(pixelAt(image, 100, 540), ui::color::Grey);
    EXPECT_EQ(pixelAt(image, 100, 555), ui::color::White);
}

// "Order" begins two entries and "Cust" begins one, yet both give -1: a prefix is no match.
// Indexes count from 0.
TEST(FindListItemTest, WholeTextIgnoringCase) {
    ui::Form form("F");
    auto& list = form.add<ui::ListBox>("List1");
    for (const char* name : {"Customers", "Orders", "Order Details"}) list.AddItem(name);
    EXPECT_EQ(FindListItem(list, "orders"), 1);
    EXPECT_EQ(FindListItem(list, "ORDER DETAILS"), 2);
    EXPECT_EQ(FindListItem(list, "Order"), -1);
    EXPECT_EQ(FindListItem(list, "Cust"), -1);
    EXPECT_EQ(FindListItem(list, "Customers"), 0);
}

}  // namespace
}  // namespace tabrook::testing

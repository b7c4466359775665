// The toolkit layer's controls on real widgets: twips geometry, the walk over a form's
// controls, list box, grid, text box limits, drop-down list, check box, scroll bar, pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QTest>

#include "tests/gui/gui_helpers.h"
#include "tests/gui/scripted_prompter.h"
#include "ui/buttons.h"
#include "ui/colors.h"
#include "ui/form.h"
#include "ui/grid.h"
#include "ui/image.h"
#include "ui/label.h"
#include "ui/list_box.h"
#include "ui/text_box.h"
#include "ui/toolkit_error.h"
#include "ui/twips.h"

namespace tabrook::ui {
namespace {

// Most tests here build a Form, add controls through form.add and compare two views of each one:
// what its own properties report and what the Qt widget beneath it shows or does. Input arrives
// through property setters, through the testing helpers that click a list row or grid cell, and
// through QTest key and mouse events. Lambdas set as Click, Change or KeyPress count the events or
// rewrite keys, so a test can tell how often a handler ran. Bad indexes and values must raise
// ToolkitError. Tests that click, type or move to a current cell show the form first, so that the
// events reach a visible widget.
TEST(Twips, ConvertByTheScreensLogicalDpi) {
    const double dpi = logicalDpi();
    ASSERT_GT(dpi, 0);
    // An inch is 1440 twips, so the pixel count is twips * dpi / 1440, rounded. At 96 dpi 1440
    // gives 96 and 8385 gives 559.
    EXPECT_EQ(twipsToPixels(1440), static_cast<int>(std::lround(dpi)));
    EXPECT_EQ(twipsToPixels(8385), static_cast<int>(std::lround(8385 * dpi / 1440)));
    // Going to whole pixels and back can lose part of a pixel, so the tolerance is one pixel in
    // twips, 15 at 96 dpi.
    EXPECT_NEAR(pixelsToTwips(twipsToPixels(2880)), 2880, 1440 / dpi);
    // Edges are rounded, so two controls that touch in twips touch in pixels.
    const QRect a = twipsRectToPixels(100, 100, 1000, 500), b = twipsRectToPixels(1100, 100, 1000, 500);
    // QRect::right() is the last column inside the rectangle, hence the + 1. At 96 dpi the shared
    // edge at 1100 twips rounds to 73 for both. Rounding the width on its own would give 7 + 67 =
    // 74, an overlap of one pixel.
    EXPECT_EQ(a.right() + 1, b.left());
}

TEST(FormWalk, ControlsByPositionWithTagVisibleAndGeometry) {
    Form form("F");
    form.setSize(6000, 4000);
    auto& label = form.add<Label>("Lbl", "Name :");
    auto& list = form.add<ListBox>("Lst");
    auto& box = form.add<TextBox>("Txt");
    label.Move(100, 120, 900, 240);
    list.Move(100, 400, 2000, 1500);
    list.setTag("Field Clr");
    // Hidden before the form is shown, so this also checks that Show does not bring the control
    // back.
    box.setVisible(false);
    form.Show();

    // Controls are numbered from 0 in the order they were added. Later steps depend on that order,
    // so the count is asserted first.
    ASSERT_EQ(form.ControlCount(), 3);
    EXPECT_EQ(form.Controls(0).Name(), "Lbl");
    EXPECT_EQ(form.Controls(1).Kind(), "ListBox");
    EXPECT_EQ(form.Controls(1).Tag(), "Field Clr");
    EXPECT_FALSE(form.Controls(2).Visible());
    EXPECT_TRUE(form.Controls(0).Visible());
    // Geometry reads back exactly as set, and the widget sits where the twips say.
    EXPECT_EQ(form.Controls(1).Left(), 100);
    // At 96 dpi a left edge of 100 twips is about 6.7 pixels, drawn at 7, and 7 pixels would read
    // back as 105. The exact values can therefore not come from the widget; the control keeps the
    // twips it was given.
    EXPECT_EQ(form.Controls(1).Height(), 1500);
    EXPECT_EQ(list.widget()->geometry(), twipsRectToPixels(100, 400, 2000, 1500));
    EXPECT_EQ(form.surface().size(), QSize(twipsToPixels(6000), twipsToPixels(4000)));
    EXPECT_EQ(form.find("Txt"), &box);
    // With three controls the last valid index is 2, so an index equal to the count must already
    // raise.
    EXPECT_THROW(form.Controls(3), ToolkitError);
}

TEST(FormWalk, LineControlHasNoPositionOrSize) {
    Form form("F");
    auto& line = form.add<LineControl>("Line1", 0, 540, 3000, 540, color::Grey);
    EXPECT_EQ(line.Y1(), 540);
    // EXPECT_THROW would check the type alone; catching the error here lets the test check its
    // number too. FAIL is reached only if Left() returns.
    try {
        (void)line.Left();
        FAIL() << "a line has no Left";
    } catch (const ToolkitError& e) {
        EXPECT_EQ(e.number, 438);
    }
}

TEST(ListBoxTest, UnsortedItemsWithItemDataAndSelection) {
    Form form("F");
    auto& list = form.add<ListBox>("L");
    list.Move(0, 0, 2000, 2000);
    form.Show();
    EXPECT_EQ(list.NewIndex(), -1);
    for (const char* name : {"Zeta", "alpha", "Mid"}) {
        list.AddItem(name);
        // NewIndex is the row of the item just added, so the data become 100, 101 and 102 for
        // Zeta, alpha and Mid. The later checks use these numbers to see which item a value
        // belongs to.
        list.setItemData(list.NewIndex(), 100 + list.NewIndex());
    }
    EXPECT_EQ(list.ListCount(), 3);
    EXPECT_EQ(list.List(0), "Zeta");  // not sorted: new items go last
    EXPECT_EQ(list.NewIndex(), 2);
    EXPECT_EQ(list.ItemData(1), 101);
    // Filling a list box selects nothing, unlike the drop-down list, whose first item becomes
    // current by itself.
    EXPECT_EQ(list.ListIndex(), -1);
    int clicks = 0;
    list.Click = [&] { ++clicks; };
    // A real mouse click has to move the selection and raise Click exactly once.
    testing::clickListItem(list, 2);
    EXPECT_EQ(list.ListIndex(), 2);
    EXPECT_EQ(list.Text(), "Mid");
    EXPECT_EQ(clicks, 1);
    list.RemoveItem(0);
    EXPECT_EQ(list.List(0), "alpha");
    EXPECT_EQ(list.ItemData(0), 101);  // item data travels with its item
    list.setItemData(0, -7);
    EXPECT_EQ(list.ItemData(0), -7);
    list.Clear();
    EXPECT_EQ(list.ListCount(), 0);
    EXPECT_EQ(list.ListIndex(), -1);
    // In an empty list even row 0 is out of range.
    EXPECT_THROW(list.ItemData(0), ToolkitError);
}

TEST(ListBoxTest, FindStringExactIsWholeItemAndCaseInsensitive) {
    Form form("F");
    auto& list = form.add<ListBox>("L");
    for (const char* name : {"Orders", "Order Details", "Customers", "orders"}) list.AddItem(name);
    // The search begins at the row after start and wraps round to the top, so -1 means from row 0.
    // Starting at 0, "orders" is found at row 3; starting at 3, it wraps and finds row 0. Part of
    // an item, a trailing blank or an empty text gives -1.
    struct Case {
        const char* text;
        int start;
        int expected;
    } cases[] = {
        {"Orders", -1, 0},   {"ORDERS", -1, 0},    {"order details", -1, 1}, {"Order", -1, -1},
        {"Custom", -1, -1},  {"Customers ", -1, -1}, {"orders", 0, 3},        {"orders", 3, 0},
        {"", -1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.FindStringExact(c.text, c.start), c.expected) << c.text << " from " << c.start;
    ListBox& empty = form.add<ListBox>("E");
    // An empty list has no row to begin at or wrap to, so the search must end with -1 straight
    // away.
    EXPECT_EQ(empty.FindStringExact("x"), -1);
}

TEST(ListBoxTest, TabStopsInDialogUnitsFollowTheFont) {
    Form form("F");
    auto& list = form.add<ListBox>("L");
    list.setFont("MS Sans Serif", 8.25, false);
    list.setTabStops({115, 170, 200});
    const QFontMetrics metrics(list.list()->font());
    // The base unit is the average width of the 52 letters, rounded to the nearest pixel. Dividing
    // by 26 gives twice the average, and + 1 before halving rounds it: a total of 338 gives 13,
    // then 14 / 2 = 7.
    const int baseUnit =
        (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    const std::vector<int> px = list.tabStopPixels();
    ASSERT_EQ(px.size(), 3u);
    // A tab stop counts quarters of the base unit. The product is taken before the division: with
    // a base unit of 6, 115 * 6 / 4 is 172, while 6 / 4 on its own would already be cut to 1.
    EXPECT_EQ(px[0], 115 * baseUnit / 4);
    EXPECT_EQ(px[2], 200 * baseUnit / 4);
    list.setFont("MS Sans Serif", 16, false);  // a bigger font moves the stops out
    // The stops are not set again here, so they must be worked out from the units with the current
    // font.
    EXPECT_GT(list.tabStopPixels()[0], px[0]);
}

TEST(GridTest, RowsColsFixedRowsAndAddItem) {
    Form form("F");
    auto& grid = form.add<Grid>("G");
    grid.Move(0, 0, 5000, 1500);
    form.Show();
    // Fixed rows must stay below Rows, so they go to 0 before the grid is cut to a single row.
    grid.setFixedRows(0);
    grid.setRows(1);
    grid.setCols(3);
    grid.setRow(0);
    grid.setCol(1);
    // Text is written to the current cell, which setRow and setCol have just put at row 0, column
    // 1.
    grid.setText("Head");
    EXPECT_EQ(grid.TextMatrix(0, 1), "Head");
    // AddItem appends one row and splits its text at the tabs, filling cells from column 0. Three
    // calls after the heads row make four rows.
    grid.AddItem("a\tb\tc");
    grid.AddItem("only");
    grid.AddItem("x\t\tz\textra");  // an empty cell stays empty; cells past the last column are dropped
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.TextMatrix(1, 2), "c");
    EXPECT_EQ(grid.TextMatrix(2, 0), "only");
    EXPECT_EQ(grid.TextMatrix(2, 1), "");
    EXPECT_EQ(grid.TextMatrix(3, 1), "");
    EXPECT_EQ(grid.TextMatrix(3, 2), "z");
    EXPECT_THROW(grid.setFixedRows(4), ToolkitError);  // fixed rows stay below Rows
    grid.setFixedRows(1);
    EXPECT_EQ(grid.Row(), 1);  // the current row moves out of the fixed rows
    EXPECT_EQ(grid.table()->currentRow(), 1);  // and is shown
    // Moving the current row in code must also move the selection in the table; otherwise the user
    // would see another row marked than the one Row() reports.
    EXPECT_TRUE(grid.table()->item(1, grid.Col())->isSelected());
    grid.setFixedRows(0);
    // Even with no fixed rows the grid keeps at least one row.
    EXPECT_THROW(grid.setRows(0), ToolkitError);
    grid.setRows(1);
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.TextMatrix(0, 1), "Head");  // cutting back keeps the heads row
    // Row 1 was current and is now gone, so the current row has to fall back to one that exists.
    EXPECT_EQ(grid.Row(), 0);
}

TEST(GridTest, ClicksSetTheCurrentCellButNotOnFixedRows) {
    Form form("F");
    auto& grid = form.add<Grid>("G");
    grid.Move(0, 0, 5000, 1500);
    form.Show();
    grid.setFixedRows(0);
    grid.setRows(1);
    grid.setCols(2);
    grid.AddItem("r1\tx");
    grid.AddItem("r2\ty");
    // The heads row is fixed only once data rows exist, since one fixed row needs Rows to be at
    // least 2.
    grid.setFixedRows(1);
    testing::clickGridCell(grid, 2, 1);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.SelStartRow(), 2);
    EXPECT_EQ(grid.Text(), "y");
    testing::clickGridCell(grid, 0, 0);  // the heads row cannot become current
    // The click on the heads row leaves the earlier choice in place, so code that reads Row()
    // after it still gets data row 2.
    EXPECT_EQ(grid.Row(), 2);
}

TEST(GridTest, ColumnWidthsInTwipsAndBackground) {
    Form form("F");
    auto& grid = form.add<Grid>("G");
    grid.Move(0, 0, 6000, 1500);
    grid.setFixedRows(0);
    grid.setRows(1);
    grid.setCols(2);
    grid.setColWidth(0, 1200);
    grid.setColWidth(1, 2450);
    EXPECT_EQ(grid.table()->columnWidth(0), twipsToPixels(1200));
    // The column is drawn in whole pixels. At 96 dpi 2450 twips is 163.3 pixels, so the width read
    // back may differ by up to one pixel in twips.
    EXPECT_NEAR(grid.ColWidth(1), 2450, 1440 / logicalDpi());
    grid.setBackColor(color::SystemGrayText);
    form.Show();
    // Grabbing paints the widget into an image. The sampled point is halfway across and 4 pixels
    // above the bottom edge, well below the single row, so it shows the background and no cell.
    QImage image = grid.widget()->grab().toImage();
    // Below the one row, the grid shows its background.
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() - 4), QColor(0x80, 0x80, 0x80));
    // This time the form is already shown, so the new colour must reach a widget that is on
    // screen.
    grid.setBackColor(color::White);
    image = grid.widget()->grab().toImage();
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() - 4), QColor(255, 255, 255));
    EXPECT_EQ(grid.BackColor(), color::White);
}

TEST(TextBoxTest, MaxLengthLimitsTypingButNotTheProgramsText) {
    // Single-line and multi-line boxes must keep the same limit rules, so each step runs on both.
    for (bool multiLine : {false, true}) {
        SCOPED_TRACE(multiLine ? "multi-line" : "single line");
        Form form("F");
        auto& box = form.add<TextBox>("T", multiLine);
        box.Move(0, 0, 3000, 600);
        form.Show();
        box.setMaxLength(5);
        // The text has 23 characters against a limit of 5; the limit binds the user's input, not
        // text set by the program.
        box.setText("a text longer than five");
        EXPECT_EQ(box.Text(), "a text longer than five");  // never cut
        box.setText("");
        box.SetFocus();
        QTest::keyClicks(box.widget(), "abcdefgh");
        EXPECT_EQ(box.Text(), "abcde");
        QTest::keyClick(box.widget(), Qt::Key_Backspace);
        QTest::keyClicks(box.widget(), "XY");
        // Backspace leaves "abcd", which has room for one more character: X goes in and Y is
        // refused.
        EXPECT_EQ(box.Text(), "abcdX");
        box.setText("");
        QApplication::clipboard()->setText("123456789");
        QTest::keySequence(box.widget(), QKeySequence::Paste);
        EXPECT_EQ(box.Text(), "12345");  // a paste is cut to what still fits
        // A limit of 0 means no limit. The box already holds five characters and must take two
        // more.
        box.setMaxLength(0);
        QTest::keyClicks(box.widget(), "67");
        EXPECT_EQ(box.Text(), "1234567");
    }
}

TEST(TextBoxTest, KeyPressMayDropOrReplaceACharacter) {
    Form form("F");
    auto& box = form.add<TextBox>("T");
    box.Move(0, 0, 3000, 300);
    form.Show();
    int changes = 0;
    box.Change = [&] { ++changes; };
    // The handler gets the character code by reference: setting it to 0 drops the character, and
    // another value is typed in its place. For 'a', 97 - 32 = 65, which is 'A'.
    box.KeyPress = [](int& key) {
        if (key >= '0' && key <= '9') key = 0;          // digits refused
        else if (key >= 'a' && key <= 'z') key -= 32;    // letters upper-cased
    };
    box.SetFocus();
    QTest::keyClicks(box.widget(), "ab1c2");
    EXPECT_EQ(box.Text(), "ABC");
    // Five keys were sent, but only the three that altered the text raise Change; a refused digit
    // raises none.
    EXPECT_EQ(changes, 3);
    box.setText("set");
    EXPECT_EQ(changes, 4);  // Change also follows the program's changes
}

TEST(OtherControls, DropDownListCheckBoxScrollBarAndPanel) {
    Form form("F");
    auto& combo = form.add<DropDownList>("cType");
    auto& check = form.add<CheckBox>("iAutoInc", "Auto");
    auto& bar = form.add<VScrollBar>("VScroll1");
    auto& panel = form.add<Panel3D>("cWorking", "WORKING !");
    form.Show();
    int comboClicks = 0, barChanges = 0;
    combo.Click = [&] { ++comboClicks; };
    bar.Change = [&] { ++barChanges; };
    // The first item added becomes current without being asked, and that counts as a Click. The
    // handler is set before this line so that it is counted; adding the second item raises none.
    combo.AddItem("Text");
    combo.AddItem("Memo");
    combo.setListIndex(1);
    EXPECT_EQ(combo.Text(), "Memo");
    EXPECT_EQ(comboClicks, 2);  // the first item became current, then the second
    EXPECT_FALSE(combo.combo()->isEditable());
    EXPECT_THROW(combo.setListIndex(5), ToolkitError);
    check.setValue(1);
    EXPECT_EQ(check.Value(), 1);
    check.setValue(0);
    EXPECT_EQ(check.Value(), 0);
    EXPECT_THROW(check.setValue(3), ToolkitError);
    // The maximum goes first because a value above it is refused, as 41 is below. Setting it
    // raises no Change, so the one counted comes from setValue.
    bar.setMax(40);
    bar.setValue(12);
    EXPECT_EQ(bar.Value(), 12);
    EXPECT_EQ(barChanges, 1);
    EXPECT_THROW(bar.setValue(41), ToolkitError);
    panel.setCaption("Compacting...");
    panel.Refresh();
    EXPECT_EQ(panel.Caption(), "Compacting...");
}

TEST(Pictures, StripCellsAndImageClick) {
    Form form("F");
    auto& strip = form.add<PictureStrip>("PicBar");
    auto& image = form.add<Image>("Img");
    image.Move(0, 0, 400, 400);
    // Six columns and one row cut the 60 by 10 pixmap into cells of 10 by 10. Cell 4, counted from
    // 0, covers x 40 to 49.
    QPixmap pixmap(60, 10);
    pixmap.fill(Qt::white);
    {
        // The inner block ends the painter's life before the pixmap is handed on; a pixmap should
        // not be copied while a painter is still active on it.
        QPainter p(&pixmap);
        p.fillRect(40, 0, 10, 10, Qt::red);  // cell 4
    }
    strip.setPicture(pixmap, 6, 1);
    EXPECT_EQ(strip.CellCount(), 6);
    const QImage cell4 = strip.GraphicCell(4).toImage();
    EXPECT_EQ(cell4.size(), QSize(10, 10));
    EXPECT_EQ(cell4.pixelColor(5, 5), QColor(Qt::red));
    // The cell beside the red one must be white, which would show a cut that is off by one cell.
    EXPECT_EQ(strip.GraphicCell(3).toImage().pixelColor(5, 5), QColor(Qt::white));
    EXPECT_THROW(strip.GraphicCell(6), ToolkitError);
    form.Show();
    int clicks = 0;
    image.Click = [&] { ++clicks; };
    image.setPicture(strip.GraphicCell(4));
    // With no position given, QTest clicks the middle of the widget.
    QTest::mouseClick(image.widget(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace tabrook::ui

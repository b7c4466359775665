// GUI test helpers over QTest.
#include "tests/gui/gui_helpers.h"

#include <QDir>
#include <QTest>

#include "ui/twips.h"

#ifndef TABROOK_SCREENSHOT_DIR
// Turns positions in lists, grids and images into real mouse clicks and colour values for the
// tests. Clicks go to the viewport, because the item rectangles are in its coordinates. This
// folder is used only when the build does not define one.
#define TABROOK_SCREENSHOT_DIR "screenshots"
#endif

namespace tabrook::testing {

void clickListItem(ui::ListBox& list, int index) {
    QListWidget* w = list.list();
    const QRect rect = w->visualItemRect(w->item(index));
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, rect.center());
}

void clickListBlank(ui::ListBox& list) {
    QListWidget* w = list.list();
    // Three pixels above the bottom edge, which is blank only while the items do not fill the
    // list.
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, QPoint(5, w->viewport()->height() - 3));
}

void clickGridCell(ui::Grid& grid, int row, int col) {
    QTableWidget* t = grid.table();
    // The cell must have an item, or item() gives null.
    const QRect rect = t->visualItemRect(t->item(row, col));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, rect.center());
}

QImage grabForm(ui::Form& form) { return form.surface().grab().toImage(); }

std::string saveScreenshot(const QImage& image, const std::string& name) {
    QDir().mkpath(TABROOK_SCREENSHOT_DIR);
    const QString path = QString(TABROOK_SCREENSHOT_DIR) + "/" + QString::fromStdString(name) + ".png";
    image.save(path);
    return path.toStdString();
}

uint32_t pixelAt(const QImage& image, double xTwips, double yTwips) {
    const QColor c = image.pixelColor(ui::twipsToPixels(xTwips), ui::twipsToPixels(yTwips));
    // Red goes into the lowest byte, so pure red reads as 0x000000FF.
    return static_cast<uint32_t>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

}  // namespace tabrook::testing

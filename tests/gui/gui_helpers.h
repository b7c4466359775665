// Helpers of the GUI tests: clicking a list item or grid cell with the real mouse events,
// grabbing a form as an image, saving screenshots, reading a pixel's colour by twips.
#pragma once

#include <QColor>
#include <QImage>
#include <string>

#include "ui/form.h"
#include "ui/grid.h"
#include "ui/list_box.h"

namespace tabrook::testing {

void clickListItem(ui::ListBox& list, int index);
void clickListBlank(ui::ListBox& list);
void clickGridCell(ui::Grid& grid, int row, int col);
// The form's inner area as painted now.
QImage grabForm(ui::Form& form);
// Saves an image into the build folder's screenshots/ and returns its path.
std::string saveScreenshot(const QImage& image, const std::string& name);
// 0x00BBGGRR of a pixel of the grabbed inner area, at a point given in twips.
uint32_t pixelAt(const QImage& image, double xTwips, double yTwips);

}  // namespace tabrook::testing

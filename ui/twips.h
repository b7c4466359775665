// Twips (1440 to a logical inch) to and from device pixels, by the screen's logical DPI, so a
// window designed in twips keeps its proportions on any screen.
#pragma once

#include <QPoint>
#include <QRect>

namespace tabrook::ui {

constexpr int kTwipsPerInch = 1440;

// Logical dots per inch of the primary screen (96 when there is none).
double logicalDpi();
int twipsToPixels(double twips);
double pixelsToTwips(int pixels);
QPoint twipsToPixels(double x, double y);
QRect twipsRectToPixels(double left, double top, double width, double height);

}  // namespace tabrook::ui

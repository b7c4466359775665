// Twips conversions by the primary screen's logical DPI.
#include "ui/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace tabrook::ui {

double logicalDpi() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

int twipsToPixels(double twips) {
    return static_cast<int>(std::lround(twips * logicalDpi() / kTwipsPerInch));
}

double pixelsToTwips(int pixels) { return pixels * kTwipsPerInch / logicalDpi(); }

QPoint twipsToPixels(double x, double y) { return QPoint(twipsToPixels(x), twipsToPixels(y)); }

QRect twipsRectToPixels(double left, double top, double width, double height) {
    // Edges are converted, not sizes, so neighbouring controls meet without gaps.
    const int l = twipsToPixels(left), t = twipsToPixels(top);
    return QRect(l, t, twipsToPixels(left + width) - l, twipsToPixels(top + height) - t);
}

}  // namespace tabrook::ui

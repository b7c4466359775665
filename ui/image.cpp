// Image, PictureStrip and LineControl.
#include "ui/image.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "ui/colors.h"
#include "ui/form.h"
#include "ui/toolkit_error.h"
#include "ui/twips.h"

namespace tabrook::ui {

// Builds three controls on Qt widgets that are children of the form's surface. An Image shows a
// pixmap in a QLabel and runs Click from an event filter on that label, which lets the event pass
// on so the label still handles it. A PictureStrip stays hidden and serves cells cut from one
// pixmap, which setPicture supplies together with its grid. A LineControl is a thin filled widget
// whose geometry follows its end points.
class Image::ClickFilter : public QObject {
public:
    explicit ClickFilter(Image& image) : image_(image) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease && image_.Click) image_.Click();
        return false;
    }

private:
    Image& image_;
};

Image::Image(Form& form, const std::string& name)
    : Control(form, name, new QLabel(&form.surface())),
      label_(static_cast<QLabel*>(widget_)),
      filter_(std::make_unique<ClickFilter>(*this)) {
    label_->setObjectName(QString::fromStdString(name));
    label_->installEventFilter(filter_.get());
}

// Defined here because destroying filter_ needs the complete ClickFilter, which the header only
// declares.
Image::~Image() = default;

void Image::setPicture(const QPixmap& picture) {
    picture_ = picture;
    label_->setPixmap(picture);
}

PictureStrip::PictureStrip(Form& form, const std::string& name)
    : Control(form, name, new QWidget(&form.surface())) {
    widget_->setObjectName(QString::fromStdString(name));
    widget_->hide();
}

// The check comes before any assignment, so a refused call keeps the old strip, and GraphicCell
// can divide by cols_ and rows_.
void PictureStrip::setPicture(const QPixmap& strip, int cols, int rows) {
    if (cols < 1 || rows < 1)
        throw ToolkitError(uierr::InvalidPropertyValue, "a picture strip needs a cell");
    strip_ = strip;
    cols_ = cols;
    rows_ = rows;
}

QPixmap PictureStrip::GraphicCell(int n) const {
    if (n < 0 || n >= CellCount())
        throw ToolkitError(uierr::InvalidPropertyValue, "there is no picture cell " + std::to_string(n));
    // Integer division drops leftover pixels: a strip 100 wide in 3 columns gives cells 33 wide,
    // and the last pixel column belongs to none.
    const int w = strip_.width() / cols_, h = strip_.height() / rows_;
    // With 5 columns, cell 7 is column 7 % 5 = 2 of row 7 / 5 = 1.
    return strip_.copy((n % cols_) * w, (n / cols_) * h, w, h);
}

LineControl::LineControl(Form& form, const std::string& name, double x1, double y1, double x2,
                         double y2, uint32_t color)
    : Control(form, name, new QWidget(&form.surface())), x1_(x1), y1_(y1), x2_(x2), y2_(y2), color_(color) {
    widget_->setObjectName(QString::fromStdString(name));
    // Clicks on the line reach whatever lies beneath it.
    widget_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::Window, toQColor(color));
    widget_->setPalette(palette);
    widget_->setAutoFillBackground(true);
    setEnds(x1, y1, x2, y2);
}

void LineControl::setEnds(double x1, double y1, double x2, double y2) {
    x1_ = x1, y1_ = y1, x2_ = x2, y2_ = y2;
    // Drawn as a one-pixel strip (horizontal or vertical lines only).
    const QPoint a = twipsToPixels(x1, y1), b = twipsToPixels(x2, y2);
    // The ends may come in either order, so the smaller coordinates give the corner. Pixel ends
    // (110,20) and (10,20) give a 100 by 1 strip at (10,20); without the minimum of 1 it would
    // have no height.
    widget_->setGeometry(QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                               QSize(std::max(1, std::abs(b.x() - a.x())), std::max(1, std::abs(b.y() - a.y())))));
}

namespace {
// Being noreturn lets the four getters below end without a return value.
[[noreturn]] void noGeometry(const std::string& name) {
    throw ToolkitError(438, "the line " + name + " has no position or size");
}
}  // namespace

double LineControl::Left() const { noGeometry(Name()); }
double LineControl::Top() const { noGeometry(Name()); }
double LineControl::Width() const { noGeometry(Name()); }
double LineControl::Height() const { noGeometry(Name()); }

}  // namespace tabrook::ui

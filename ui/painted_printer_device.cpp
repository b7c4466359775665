// Painting printouts with Qt: metrics, texts, lines and pages on a paged paint device.
#include "ui/painted_printer_device.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPen>

#include "ui/fonts.h"
#include "ui/toolkit_error.h"

namespace tabrook::ui {

// Paints a printout through a QPainter that is created on first use: drawing text or a line, or
// asking for a new page, opens the document, and endDoc finishes it. Sizes and font metrics come
// from the open document's device, or from the measured device while none is open. The cached
// metrics are dropped whenever the font or document changes. painter_ and document_ are set and
// cleared together, so either tells whether a document is open.
PaintedPrinterDevice::~PaintedPrinterDevice() = default;

QPaintDevice& PaintedPrinterDevice::metricsDevice() {
    return document_ ? static_cast<QPaintDevice&>(*document_) : measuredDevice();
}

double PaintedPrinterDevice::pageWidth() {
    return metricsDevice().width();
}
double PaintedPrinterDevice::pageHeight() {
    return metricsDevice().height();
}
double PaintedPrinterDevice::dotsPerInch() {
    return metricsDevice().logicalDpiX();
}

QFont PaintedPrinterDevice::qfont() const {
    QFont font = designFont(font_.name, font_.size, font_.bold);
    font.setUnderline(font_.underline);
    return font;
}

const QFontMetricsF& PaintedPrinterDevice::metrics() {
    QPaintDevice& device = metricsDevice();
    // Metrics depend on the device's resolution, so a cache made for another device is rebuilt.
    if (!metrics_ || metricsDevice_ != &device) {
        metrics_.emplace(qfont(), &device);
        metricsDevice_ = &device;
    }
    return *metrics_;
}

void PaintedPrinterDevice::setFont(const PrinterFont& font) {
    if (font == font_) return;
    font_ = font;
    metrics_.reset();
    // An open painter keeps its own font and must be told; otherwise painter() sets it when the
    // document opens.
    if (painter_) painter_->setFont(qfont());
}

double PaintedPrinterDevice::textWidth(const std::string& text) {
    return metrics().horizontalAdvance(QString::fromStdString(text));
}

double PaintedPrinterDevice::textHeight(const std::string&) {
    return metrics().height();
}

void PaintedPrinterDevice::applyOrientation(QPagedPaintDevice& device, int orientation) {
    device.setPageOrientation(orientation == orientation::Landscape ? QPageLayout::Landscape
                                                                    : QPageLayout::Portrait);
}

void PaintedPrinterDevice::setOrientation(int orientation) {
    orientation_ = orientation;
    applyOrientation(measuredDevice(), orientation);
    if (document_) applyOrientation(*document_, orientation);
}

QPainter& PaintedPrinterDevice::painter() {
    if (!painter_) {
        QPagedPaintDevice& device = openDocument(orientation_);
        auto painter = std::make_unique<QPainter>();
        if (!painter->begin(&device)) {
            // document_ and painter_ are still unset here, so after the throw the object has no
            // open document and a later call can try again.
            closeDocument();
            throw ToolkitError(482, "The printer could not start the document.");
        }
        document_ = &device;
        metrics_.reset();
        painter_ = std::move(painter);
        painter_->setFont(qfont());
    }
    return *painter_;
}

void PaintedPrinterDevice::drawText(double x, double y, const std::string& text) {
    // Comes before the empty check, so even an empty text opens the document, and before
    // metrics(), so the ascent is measured on the device painted on.
    QPainter& p = painter();
    if (text.empty()) return;
    p.setPen(QPen(Qt::black));
    // Qt places text by its baseline while y is the top: y 100 with an ascent of 12 draws at 112.
    p.drawText(QPointF(x, y + metrics().ascent()), QString::fromStdString(text));
}

void PaintedPrinterDevice::drawLine(double x1, double y1, double x2, double y2, int penWidth,
                                    uint32_t color) {
    QPainter& p = painter();
    // The colour is 0x00BBGGRR.
    const QColor qcolor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    QPen pen(qcolor);
    pen.setWidthF(penWidth);
    // A flat cap ends the line exactly at its end points; Qt's default square cap would add half
    // the pen width at each.
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void PaintedPrinterDevice::newPage() {
    // Makes sure document_ is set before it is used below.
    painter();
    if (!document_->newPage()) throw ToolkitError(482, "The printer could not start a new page.");
}

void PaintedPrinterDevice::endDoc() {
    if (!painter_) return;
    // The painter must end before closeDocument(). The result is kept and thrown last, so a
    // failure still leaves everything reset for the next document.
    const bool ended = painter_->end();
    painter_.reset();
    document_ = nullptr;
    metrics_.reset();
    closeDocument();
    if (!ended) throw ToolkitError(482, "The printer could not finish the document.");
}

}  // namespace tabrook::ui

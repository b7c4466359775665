// PaintedPrinterDevice: the part of the real printer devices that Qt paints: metrics from a
// paged paint device, texts and lines through a QPainter, pages and the document's end.
// Subclasses say which device is measured and which one a new document is painted on.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <memory>
#include <optional>

#include "ui/printer_device.h"

namespace tabrook::ui {

class PaintedPrinterDevice : public PrinterDevice {
  public:
    ~PaintedPrinterDevice() override;
    double pageWidth() override;
    double pageHeight() override;
    double dotsPerInch() override;
    void setFont(const PrinterFont& font) override;
    double textWidth(const std::string& text) override;
    double textHeight(const std::string& text) override;
    void setOrientation(int orientation) override;
    void drawText(double x, double y, const std::string& text) override;
    void drawLine(double x1, double y1, double x2, double y2, int penWidth,
                  uint32_t color) override;
    void newPage() override;
    void endDoc() override;

  protected:
    // The device measured while no document is open.
    virtual QPagedPaintDevice& measuredDevice() = 0;
    // Starts a document: the device to paint on, already in `orientation`. Raises ToolkitError.
    virtual QPagedPaintDevice& openDocument(int orientation) = 0;
    // Called after the painter has finished the document.
    virtual void closeDocument() = 0;
    bool documentOpen() const { return painter_ != nullptr; }
    int orientation() const { return orientation_; }
    static void applyOrientation(QPagedPaintDevice& device, int orientation);

  private:
    QPaintDevice& metricsDevice();
    QPainter& painter();
    QFont qfont() const;
    // The metrics of the current font on the device measured now, kept until either changes.
    const QFontMetricsF& metrics();

    PrinterFont font_;
    int orientation_ = orientation::Portrait;
    QPagedPaintDevice* document_ = nullptr;
    std::unique_ptr<QPainter> painter_;
    std::optional<QFontMetricsF> metrics_;
    const QPaintDevice* metricsDevice_ = nullptr;
};

}  // namespace tabrook::ui

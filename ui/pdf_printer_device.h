// PdfPrinterDevice: printouts written as PDF files, one new file per document, created
// exclusively in a folder under a name given when the document starts. The page's printable
// area lies inside small margins, as on a printer; resolution 600 dots per inch.
#pragma once

#include <QBuffer>
#include <QFile>
#include <QPageSize>
#include <QPdfWriter>
#include <functional>
#include <memory>
#include <string>

#include "ui/painted_printer_device.h"

namespace tabrook::ui {

class PdfPrinterDevice : public PaintedPrinterDevice {
  public:
    // `baseName` gives the file's name without ".pdf" when a document starts.
    PdfPrinterDevice(std::string folder, std::function<std::string()> baseName,
                     const QPageSize& pageSize = QPageSize(QPageSize::A4));
    ~PdfPrinterDevice() override;
    // The file of the last document started; "" before the first.
    const std::string& lastFile() const { return lastFile_; }

    static constexpr int kResolution = 600;
    static constexpr double kMarginMillimetres = 6.35;

  protected:
    QPagedPaintDevice& measuredDevice() override { return *measured_; }
    QPagedPaintDevice& openDocument(int orientation) override;
    void closeDocument() override;

  private:
    void setUp(QPdfWriter& writer) const;

    std::string folder_;
    std::function<std::string()> baseName_;
    QPageSize pageSize_;
    QBuffer measuringSink_;
    std::unique_ptr<QPdfWriter> measured_;
    std::unique_ptr<QFile> file_;
    std::unique_ptr<QPdfWriter> writer_;
    std::string lastFile_;
};

}  // namespace tabrook::ui

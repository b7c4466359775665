// SystemPrinterDevice: the program's printer. Each document goes to the system's default
// printer; where there is none, it is written as a new PDF file in the user's documents folder
// (named after the document and the date and time), and an information box says where it went.
#pragma once

#include <QPrinter>
#include <memory>
#include <string>

#include "ui/painted_printer_device.h"
#include "ui/pdf_printer_device.h"

namespace tabrook::ui {

class SystemPrinterDevice : public PrinterDevice {
  public:
    // `pdfFolder` "" means the user's documents folder; `usePrinters` false always writes PDFs.
    explicit SystemPrinterDevice(std::string pdfFolder = "", bool usePrinters = true);
    ~SystemPrinterDevice() override;

    // The name the next document is given ("Tabrook printout" until set).
    void setDocumentName(const std::string& name) override { documentName_ = name; }

    double pageWidth() override { return current().pageWidth(); }
    double pageHeight() override { return current().pageHeight(); }
    double dotsPerInch() override { return current().dotsPerInch(); }
    void setFont(const PrinterFont& font) override;
    double textWidth(const std::string& text) override { return current().textWidth(text); }
    double textHeight(const std::string& text) override { return current().textHeight(text); }
    void setOrientation(int orientation) override;
    void drawText(double x, double y, const std::string& text) override;
    void drawLine(double x1, double y1, double x2, double y2, int penWidth,
                  uint32_t color) override;
    void newPage() override;
    void endDoc() override;

  private:
    // The printer or the PDF writer of the current document, chosen when it is first needed.
    PaintedPrinterDevice& current();
    std::string pdfFolder() const;

    std::string pdfFolder_;
    bool usePrinters_;
    std::string documentName_ = "Tabrook printout";
    PrinterFont font_;
    int orientation_ = orientation::Portrait;
    bool drawn_ = false;
    std::unique_ptr<PaintedPrinterDevice> device_;
    PdfPrinterDevice* pdf_ = nullptr;
};

}  // namespace tabrook::ui

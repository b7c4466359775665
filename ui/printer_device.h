// PrinterDevice: the printer seam. The Printer object (ui/printer.h) draws through the installed
// device: the default printer, or a PDF file where there is none, in the program; a recorder of
// every text, rule, font change and page in tests. Positions are device pixels.
#pragma once

#include <cstdint>
#include <string>

namespace tabrook::ui {

struct PrinterFont {
    std::string name = "Arial";
    double size = 10;
    bool bold = false;
    bool underline = false;
    bool operator==(const PrinterFont&) const = default;
};

namespace orientation {
constexpr int Portrait = 1;
constexpr int Landscape = 2;
}  // namespace orientation

class PrinterDevice {
  public:
    virtual ~PrinterDevice() = default;
    // The name of the next document (a print job's title, a PDF file's name).
    virtual void setDocumentName(const std::string& name) { (void)name; }
    // The printable area of the page in device pixels, and the pixels per inch.
    virtual double pageWidth() = 0;
    virtual double pageHeight() = 0;
    virtual double dotsPerInch() = 0;
    // Texts are measured and drawn in the font set last.
    virtual void setFont(const PrinterFont& font) = 0;
    virtual double textWidth(const std::string& text) = 0;
    virtual double textHeight(const std::string& text) = 0;
    // 1 portrait, 2 landscape; takes effect from the next page started.
    virtual void setOrientation(int orientation) = 0;
    // The first text, line or new page starts a document; endDoc hands it to the printer.
    // (x, y) is the top left of the text.
    virtual void drawText(double x, double y, const std::string& text) = 0;
    virtual void drawLine(double x1, double y1, double x2, double y2, int penWidth,
                          uint32_t color) = 0;
    virtual void newPage() = 0;
    // Ends the document; nothing happens when none was started.
    virtual void endDoc() = 0;
};

// The installed device; the system's printer (ui/system_printer_device.h) when none is installed.
PrinterDevice& printerDevice();

// Installs a device for its lifetime, then puts back the one before.
class PrinterDeviceScope {
  public:
    explicit PrinterDeviceScope(PrinterDevice& device);
    ~PrinterDeviceScope();
    PrinterDeviceScope(const PrinterDeviceScope&) = delete;
    PrinterDeviceScope& operator=(const PrinterDeviceScope&) = delete;

  private:
    PrinterDevice* previous_;
};

}  // namespace tabrook::ui

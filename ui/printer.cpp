// The Printer object over the installed printer device.
#include "ui/printer.h"

#include "ui/toolkit_error.h"

namespace tabrook::ui {
namespace {

// Keeps the scale mode, font, line width and current position of a printer object and turns its
// calls into pixel calls on the installed device. Coordinates are multiplied by pixelsPerUnit on
// the way out, and sizes from the device are divided by it on the way back. The device is looked
// up anew for each operation and gets the font again before measuring or drawing, so one installed
// in between still uses this object's font. Setters that check a value do so before storing it, so
// a rejected value changes nothing.
[[noreturn]] void invalidValue(const std::string& property) {
    throw ToolkitError(uierr::InvalidPropertyValue,
                       "Invalid value for the printer's " + property + ".");
}

}  // namespace

PrinterObject& Printer() {
    static PrinterObject printer;
    return printer;
}

PrinterDevice& PrinterObject::device() {
    PrinterDevice& d = printerDevice();
    d.setFont(font_);
    return d;
}

// A twip is 1/1440 inch: at 600 dots per inch one twip is about 0.417 pixels, and a page 4800
// pixels wide measures 11520 twips.
double PrinterObject::pixelsPerUnit(PrinterDevice& d) const {
    return scaleMode_ == scalemode::Pixels ? 1.0 : d.dotsPerInch() / 1440.0;
}

void PrinterObject::setScaleMode(int mode) {
    if (mode != scalemode::Twips && mode != scalemode::Pixels) invalidValue("ScaleMode");
    scaleMode_ = mode;
}

double PrinterObject::ScaleWidth() {
    PrinterDevice& d = device();
    return d.pageWidth() / pixelsPerUnit(d);
}

double PrinterObject::ScaleHeight() {
    PrinterDevice& d = device();
    return d.pageHeight() / pixelsPerUnit(d);
}

void PrinterObject::setFontName(const std::string& name) {
    if (name.empty()) invalidValue("FontName");
    font_.name = name;
    printerDevice().setFont(font_);
}

void PrinterObject::setFontSize(double points) {
    // The negated test also rejects NaN, for which both comparisons are false.
    if (!(points > 0 && points <= 2160)) invalidValue("FontSize");
    font_.size = points;
    printerDevice().setFont(font_);
}

void PrinterObject::setFontBold(bool bold) {
    font_.bold = bold;
    printerDevice().setFont(font_);
}

void PrinterObject::setFontUnderline(bool underline) {
    font_.underline = underline;
    printerDevice().setFont(font_);
}

double PrinterObject::TextWidth(const std::string& text) {
    PrinterDevice& d = device();
    return d.textWidth(text) / pixelsPerUnit(d);
}

double PrinterObject::TextHeight(const std::string& text) {
    PrinterDevice& d = device();
    return d.textHeight(text) / pixelsPerUnit(d);
}

void PrinterObject::Print(const std::string& text) {
    PrinterDevice& d = device();
    const double ppu = pixelsPerUnit(d);
    d.drawText(currentX_ * ppu, currentY_ * ppu, text);
    // The height comes back in pixels: 100 pixels at 600 dots per inch move the position down 240
    // twips.
    currentY_ += d.textHeight(text) / ppu;
    currentX_ = 0;
}

void PrinterObject::setDrawWidth(int width) {
    if (width < 1 || width > 32767) invalidValue("DrawWidth");
    drawWidth_ = width;
}

void PrinterObject::Line(double x1, double y1, double x2, double y2, uint32_t color) {
    PrinterDevice& d = device();
    const double ppu = pixelsPerUnit(d);
    // The end points are scaled, but drawWidth_ is a pixel count in either scale mode and goes
    // through as it is.
    d.drawLine(x1 * ppu, y1 * ppu, x2 * ppu, y2 * ppu, drawWidth_, color);
    currentX_ = x2;
    currentY_ = y2;
}

void PrinterObject::NewPage() {
    device().newPage();
    currentX_ = 0;
    currentY_ = 0;
}

void PrinterObject::EndDoc() {
    // The position is reset first, so it is back at the origin even if the device throws.
    currentX_ = 0;
    currentY_ = 0;
    printerDevice().endDoc();
}

void PrinterObject::setOrientation(int orientation) {
    if (orientation != orientation::Portrait && orientation != orientation::Landscape)
        invalidValue("Orientation");
    orientation_ = orientation;
    printerDevice().setOrientation(orientation);
}

void PrinterObject::setDocumentName(const std::string& name) {
    printerDevice().setDocumentName(name);
}

}  // namespace tabrook::ui

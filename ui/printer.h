// The Printer object: scale mode (1 twips, 3 pixels), font, text measuring, the current
// position, printing a text there, lines, pages, the document's end and the orientation
// (1 portrait, 2 landscape), drawn through the installed PrinterDevice.
#pragma once

#include <cstdint>
#include <string>

#include "ui/printer_device.h"

namespace tabrook::ui {

namespace scalemode {
constexpr int Twips = 1;
constexpr int Pixels = 3;
}  // namespace scalemode

class PrinterObject {
  public:
    int ScaleMode() const { return scaleMode_; }
    void setScaleMode(int mode);  // 1 or 3; others raise 380
    // The printable area in the scale mode's units.
    double ScaleWidth();
    double ScaleHeight();

    std::string FontName() const { return font_.name; }
    void setFontName(const std::string& name);
    double FontSize() const { return font_.size; }
    void setFontSize(double points);  // above 0 and at most 2160, else 380
    bool FontBold() const { return font_.bold; }
    void setFontBold(bool bold);
    bool FontUnderline() const { return font_.underline; }
    void setFontUnderline(bool underline);
    double TextWidth(const std::string& text);
    double TextHeight(const std::string& text);

    double CurrentX() const { return currentX_; }
    void setCurrentX(double x) { currentX_ = x; }
    double CurrentY() const { return currentY_; }
    void setCurrentY(double y) { currentY_ = y; }
    // Prints `text` at the current position, then moves to the start of the next line.
    void Print(const std::string& text);

    int DrawWidth() const { return drawWidth_; }
    void setDrawWidth(int width);  // 1 to 32767, else 380
    // A straight line in the colour 0x00BBGGRR, drawn with DrawWidth pixels.
    void Line(double x1, double y1, double x2, double y2, uint32_t color = 0);

    void NewPage();
    void EndDoc();
    int Orientation() const { return orientation_; }
    void setOrientation(int orientation);  // 1 or 2, else 380
    // The name the next document is given.
    void setDocumentName(const std::string& name);

  private:
    // The device with this object's font; the pixels of one unit of the scale mode.
    PrinterDevice& device();
    double pixelsPerUnit(PrinterDevice& device) const;

    int scaleMode_ = scalemode::Twips;
    PrinterFont font_;
    double currentX_ = 0;  // in the scale mode's units
    double currentY_ = 0;
    int drawWidth_ = 1;
    int orientation_ = orientation::Portrait;
};

// The program's one printer object.
PrinterObject& Printer();

}  // namespace tabrook::ui

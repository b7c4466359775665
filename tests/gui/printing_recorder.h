// PrinterRecorder: the tests' printer device. It records every text, rule, font change, page,
// orientation and document end, on a page of chosen size in pixels (turned in landscape). Its font
// metrics are simple and exact: a character is 4 pixels per point wide, a line 8 pixels per point
// high, so "A" in a 10-point font is 40 by 80 pixels.
#pragma once

#include <string>
#include <vector>

#include "ui/printer_device.h"

namespace tabrook::testing {

struct PrintEvent {
    enum Kind { Text, Rule, Font, NewPage, EndDoc, Orientation };
    Kind kind = Text;
    double x = 0, y = 0, x2 = 0, y2 = 0;
    std::string text;
    ui::PrinterFont font;  // the font of a text, or the new font
    int pen = 0;
    int orientation = 0;
    int document = 0;  // counted from 0
    int page = 0;      // counted from 1 within its document
};

class PrinterRecorder : public ui::PrinterDevice {
  public:
    explicit PrinterRecorder(double width = 4800, double height = 6400)
        : width_(width), height_(height) {}

    static double charWidth(double points) { return points * 4; }
    static double lineHeight(double points) { return points * 8; }

    // Landscape turns the page: its width and height change places.
    double pageWidth() override {
        return orientation_ == ui::orientation::Landscape ? height_ : width_;
    }
    double pageHeight() override {
        return orientation_ == ui::orientation::Landscape ? width_ : height_;
    }
    double dotsPerInch() override { return 600; }
    void setFont(const ui::PrinterFont& font) override {
        if (font == font_) return;
        font_ = font;
        add(PrintEvent::Font).font = font;
    }
    double textWidth(const std::string& text) override {
        return characters(text) * charWidth(font_.size);
    }
    double textHeight(const std::string&) override { return lineHeight(font_.size); }
    void setOrientation(int orientation) override {
        orientation_ = orientation;
        add(PrintEvent::Orientation).orientation = orientation;
    }
    void drawText(double x, double y, const std::string& text) override {
        startDocument();
        PrintEvent& e = add(PrintEvent::Text);
        e.x = x;
        e.y = y;
        e.text = text;
        e.font = font_;
    }
    void drawLine(double x1, double y1, double x2, double y2, int penWidth, uint32_t) override {
        startDocument();
        PrintEvent& e = add(PrintEvent::Rule);
        e.x = x1, e.y = y1, e.x2 = x2, e.y2 = y2, e.pen = penWidth;
    }
    void newPage() override {
        startDocument();
        ++page_;
        add(PrintEvent::NewPage);
    }
    void endDoc() override {
        if (page_ == 0) return;
        add(PrintEvent::EndDoc);
        page_ = 0;
        ++document_;
    }

    const std::vector<PrintEvent>& events() const { return events_; }
    int orientation() const { return orientation_; }
    int documentsEnded() const { return document_; }
    // The texts drawn that are not empty.
    std::vector<PrintEvent> texts() const { return ofKind(PrintEvent::Text, true); }
    std::vector<PrintEvent> rules() const { return ofKind(PrintEvent::Rule, false); }
    // The pages of document `document`.
    int pages(int document = 0) const {
        int most = 0;
        for (const PrintEvent& e : events_)
            if (e.document == document && e.kind != PrintEvent::Font &&
                e.kind != PrintEvent::Orientation)
                most = std::max(most, e.page);
        return most;
    }
    // The first text event equal to `text` (nullptr when none).
    const PrintEvent* find(const std::string& text) const {
        for (const PrintEvent& e : events_)
            if (e.kind == PrintEvent::Text && e.text == text) return &e;
        return nullptr;
    }

  private:
    static size_t characters(const std::string& text) {
        size_t n = 0;
        for (unsigned char c : text) n += (c & 0xC0) != 0x80;
        return n;
    }
    void startDocument() {
        if (page_ == 0) page_ = 1;
    }
    PrintEvent& add(PrintEvent::Kind kind) {
        PrintEvent e;
        e.kind = kind;
        e.document = document_;
        e.page = page_;
        events_.push_back(std::move(e));
        return events_.back();
    }
    std::vector<PrintEvent> ofKind(PrintEvent::Kind kind, bool nonEmpty) const {
        std::vector<PrintEvent> out;
        for (const PrintEvent& e : events_)
            if (e.kind == kind && !(nonEmpty && e.text.empty())) out.push_back(e);
        return out;
    }

    double width_, height_;
    ui::PrinterFont font_;
    int orientation_ = ui::orientation::Portrait;
    int page_ = 0;
    int document_ = 0;
    std::vector<PrintEvent> events_;
};

}  // namespace tabrook::testing

// The page grid: measuring the printer, placing texts and rules, line arithmetic, fitting.
#include "printing/page_grid.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/value/number_text.h"
#include "shell/app_state.h"
#include "shell/error_trap.h"
#include "ui/printer.h"

namespace tabrook {

using ui::Printer;

// Turns columns and line numbers into pixel positions and puts texts and rules there.
// MeasurePrinter has to run first, because PrintAt, PrintRule and LastFittingLine read the metrics
// it leaves in AppState, and a later font change does not update them. Running line numbers are
// kept as Currency and go through AsLines for the pixel arithmetic.
void MeasurePrinter(const std::string& section) {
    Trap(section, [] { Printer().setScaleMode(ui::scalemode::Pixels); });
    Trap(section, [] { AppState.LeftMargin = roundToInteger(1 * Printer().TextWidth("A")); });
    Trap(section, [] { AppState.PageWidth = roundToInteger(Printer().ScaleWidth()); });
    Trap(section, [] { AppState.CharWidth = roundToInteger(Printer().TextWidth("A")); });
    Trap(section, [] { AppState.LineHeight = roundToInteger(Printer().TextHeight("A")); });
}

// Held as ten-thousandths, so 1.2 becomes 12000 and repeated steps add up as integers without
// drifting.
Currency Lines(double lines) {
    return Currency{static_cast<int64_t>(std::llround(lines * 10000))};
}

Currency PlusLines(Currency line, double lines) {
    return Currency{line.scaled + Lines(lines).scaled};
}

double AsLines(Currency line) {
    return static_cast<double>(line.scaled) / 10000;
}

void PrintAt(int16_t column, double line, const std::string& alignment, const std::string& text) {
    double x = AppState.LeftMargin + column * AppState.CharWidth;
    const double y = AsLines(AppState.TopMargin) + line * AppState.LineHeight;
    const double w = Printer().TextWidth(text);
    // CE and RE ignore the column; RJ makes it the text's right edge. With PageWidth 1000,
    // LeftMargin 10 and w 100, CE gives x 450 and RE 890.
    if (alignment == "CE") x = (AppState.PageWidth - w) / 2;
    if (alignment == "RE") x = AppState.PageWidth - (AppState.LeftMargin + w);
    if (alignment == "RJ") x = x - w;
    const double scaleWidth = Printer().ScaleWidth();
    if (x > scaleWidth || y > Printer().ScaleHeight()) return;
    Printer().setCurrentX(x);
    Printer().setCurrentY(y);
    Printer().Print(x + w > scaleWidth ? FitToWidth(text, scaleWidth - x) : text);
}

void PrintAt(int16_t column, Currency line, const std::string& alignment, const std::string& text) {
    PrintAt(column, AsLines(line), alignment, text);
}

void PrintAt(int16_t column, Currency line, const std::string& alignment, int64_t number) {
    PrintAt(column, line, alignment, (number < 0 ? "" : " ") + std::to_string(number));
}

void PrintRule(int16_t fromColumn, int16_t rightIndent, Currency line, int16_t penWidth) {
    const double x1 = AppState.LeftMargin + fromColumn * AppState.CharWidth;
    // The indent counts columns inward from the right margin, not from the page edge.
    const double x2 = AppState.PageWidth - (AppState.LeftMargin + rightIndent * AppState.CharWidth);
    const double y = AsLines(AppState.TopMargin) + AsLines(line) * AppState.LineHeight;
    if (x2 > Printer().ScaleWidth() || y > Printer().ScaleHeight()) return;
    Printer().setDrawWidth(penWidth);
    Printer().Line(x1, y, x2, y, 0);
    Printer().setDrawWidth(1);
}

double LastFittingLine() {
    // Without a measured line height nothing can be divided, so RowLimit falls back to its fixed
    // limit.
    if (AppState.LineHeight <= 0) return HUGE_VAL;
    return (Printer().ScaleHeight() - AsLines(AppState.TopMargin)) / AppState.LineHeight - 1;
}

double RowLimit(double fixedLimit, double firstLine) {
    return std::max(firstLine, std::min(fixedLimit, LastFittingLine()));
}

std::string FitToWidth(const std::string& text, double width) {
    if (Printer().TextWidth(text) <= width) return text;
    // Byte offsets where a character starts, and the end.
    std::vector<size_t> cuts;
    // UTF-8 continuation bytes are no cutting points, so a character is never split.
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
    // The widest start that fits: cuts[lo] fits (the empty start always does), cuts[hi] does not.
    size_t lo = 0, hi = cuts.size();
    // With four characters of which two fit, lo and hi go from 0 and 4 to 2 and 4, then 2 and 3,
    // and the first two are returned.
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if (Printer().TextWidth(text.substr(0, cuts[mid])) <= width)
            lo = mid;
        else
            hi = mid;
    }
    return text.substr(0, cuts[lo]);
}

}  // namespace tabrook

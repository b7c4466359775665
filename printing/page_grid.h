// The page grid of every printout: MeasurePrinter sets the metrics in AppState from the
// printer's font of the moment; PrintAt places a text at a column and line (alignment "", "CE",
// "RE", "RJ"); PrintRule draws a horizontal rule. Positions are printer pixels.
#pragma once

#include <cstdint>
#include <string>

#include "engine/value/value.h"

namespace tabrook {

// The printer in pixels, then LeftMargin, PageWidth, CharWidth and LineHeight measured; each step
// under its own trap with the printout's section label.
void MeasurePrinter(const std::string& section);

// No trap of their own: a printer error reaches the printout's trap. A text or rule that starts
// (for a rule: ends) beyond the printable area is skipped; a text running past the right edge is
// cut off there.
void PrintAt(int16_t column, double line, const std::string& alignment, const std::string& text);
void PrintAt(int16_t column, Currency line, const std::string& alignment, const std::string& text);
// A number: its digits, behind a blank when it is not negative.
void PrintAt(int16_t column, Currency line, const std::string& alignment, int64_t number);
void PrintRule(int16_t fromColumn, int16_t rightIndent, Currency line, int16_t penWidth);

// Line numbers are currency: exact to four decimal places.
Currency Lines(double lines);
Currency PlusLines(Currency line, double lines);
double AsLines(Currency line);

// The last line a printout may put a row on: `fixedLimit`, or less when a row there would reach
// below the printable height; never less than `firstLine`, the page's first row line.
double RowLimit(double fixedLimit, double firstLine);
// The last line whose row still lies inside the printable height.
double LastFittingLine();

// The longest start of `text` (whole characters) whose printed width is at most `width`.
std::string FitToWidth(const std::string& text, double width);

}  // namespace tabrook

// CsvReader: a small state machine over the characters of the input.
#include "tools/csv_reader.h"

#include <stdexcept>

namespace tabrook::cli {

// Reads one record character by character, with one character of lookahead to tell a doubled quote
// from a closing one and CR LF from a lone CR. Two flags carry the state within a cell, while the
// line counters persist between calls.
bool CsvReader::next(std::vector<CsvCell>& cells) {
    cells.clear();
    int c = in_.get();
    if (c == EOF) return false;
    recordLine_ = currentLine_;
    CsvCell cell;
    bool inQuotes = false;
    bool afterQuote = false;  // a quoted cell's closing quote was read
    for (;; c = in_.get()) {
        if (inQuotes) {
            if (c == EOF) throw std::runtime_error("line " + std::to_string(recordLine_) + ": a quote is never closed");
            if (c == '"') {
                if (in_.peek() == '"') {
                    in_.get();
                    cell.text += '"';
                } else {
                    inQuotes = false;
                    afterQuote = true;
                }
                continue;
            }
            if (c == '\n') ++currentLine_;
            cell.text += static_cast<char>(c);
            continue;
        }
        // End of input also ends a record, so a last line without a line break is still returned.
        if (c == EOF || c == '\n' || (c == '\r' && (in_.peek() == '\n' || in_.peek() == EOF))) {
            if (c == '\r') in_.get();
            if (c != EOF) ++currentLine_;
            cells.push_back(std::move(cell));
            return true;
        }
        if (c == ',') {
            cells.push_back(std::move(cell));
            // Moving from the cell leaves its quoted flag set, so the next cell needs a fresh one.
            cell = CsvCell();
            afterQuote = false;
            continue;
        }
        // A quote opens a quoted cell only as its first character; in 5" pipe it is plain text.
        if (c == '"' && cell.text.empty() && !cell.quoted) {
            cell.quoted = true;
            inQuotes = true;
            continue;
        }
        if (afterQuote) throw std::runtime_error("line " + std::to_string(recordLine_) + ": text after a closing quote");
        cell.text += static_cast<char>(c);
    }
}

}  // namespace tabrook::cli

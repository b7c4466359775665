// Reading CSV text: comma-separated cells, double-quoted cells with doubled quotes inside, line
// breaks inside quotes, CR LF or LF line ends. Each cell remembers whether it was quoted, so that
// "" (an empty text) differs from an empty cell (Null).
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace tabrook::cli {

struct CsvCell {
    std::string text;
    bool quoted = false;
};

class CsvReader {
public:
    explicit CsvReader(std::istream& in) : in_(in) {}
    // The next record's cells; false at the end of the input. Throws std::runtime_error for a
    // quote that is never closed.
    bool next(std::vector<CsvCell>& cells);
    // The line on which the record returned last started (1-based).
    int line() const { return recordLine_; }

private:
    std::istream& in_;
    int currentLine_ = 1;
    int recordLine_ = 0;
};

}  // namespace tabrook::cli

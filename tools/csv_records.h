// The records of a CSV file after its header, read as often as asked without holding them: the
// import reads them once to check them and guess the column types, and once to store them. Input
// that cannot be read again (a pipe) is kept in memory from its first reading.
#pragma once

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/csv_reader.h"

namespace tabrook::cli {

class CsvRecords {
public:
    // Throws EngineError when the file cannot be read or is empty.
    explicit CsvRecords(const std::string& path);

    const std::vector<std::string>& header() const { return header_; }

    // Calls `each` with the cells and the starting line of every record, blank lines left out.
    // Throws EngineError for a record whose cell count differs from the header's, and the CSV
    // reader's std::runtime_error for a quote never closed.
    void forEach(const std::function<void(const std::vector<CsvCell>&, int line)>& each);

private:
    void read(CsvReader& reader, const std::function<void(const std::vector<CsvCell>&, int)>& each,
              bool keep);

    std::string path_;
    bool rereadable_ = false;
    std::ifstream first_;
    std::unique_ptr<CsvReader> firstReader_;  // past the header of the first reading
    std::vector<std::string> header_;
    std::vector<std::vector<CsvCell>> kept_;
    std::vector<int> keptLines_;
};

}  // namespace tabrook::cli

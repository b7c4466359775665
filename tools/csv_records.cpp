// CsvRecords: the header read on opening; the first pass goes on from there, each later pass
// reads the file again from its start, or replays the records kept from a pipe.
#include "tools/csv_records.h"

#include <filesystem>

#include "engine/value/engine_error.h"

namespace tabrook::cli {
namespace {

// Opens the file once, reads its header, and hands the remaining records to a callback as often as
// asked. The first pass continues on the stream the constructor opened. Later passes either open
// the path again or replay what the first pass kept, depending on whether the path is a regular
// file.
EngineError unreadable(const std::string& path) {
    return EngineError(err::FileNotFound, "could not read the file \"" + path + "\"");
}

std::vector<std::string> readHeader(CsvReader& reader) {
    std::vector<CsvCell> cells;
    if (!reader.next(cells)) throw EngineError(err::InvalidArgument, "the CSV file is empty");
    std::vector<std::string> header;
    for (auto& cell : cells) header.push_back(std::move(cell.text));
    return header;
}

}  // namespace

CsvRecords::CsvRecords(const std::string& path) : path_(path), first_(path, std::ios::binary) {
    if (!first_) throw unreadable(path);
    std::error_code error;
    // With the error_code overload a failed query does not throw but gives false, so the records
    // are then kept in memory.
    rereadable_ = std::filesystem::is_regular_file(path, error);
    firstReader_ = std::make_unique<CsvReader>(first_);
    header_ = readHeader(*firstReader_);
}

void CsvRecords::forEach(const std::function<void(const std::vector<CsvCell>&, int)>& each) {
    // A live firstReader_ marks the first pass as still to come; the reset below sends later calls
    // to the other branches.
    if (firstReader_) {
        read(*firstReader_, each, !rereadable_);
        firstReader_.reset();
        first_.close();
        return;
    }
    if (!rereadable_) {
        for (size_t i = 0; i < kept_.size(); ++i) each(kept_[i], keptLines_[i]);
        return;
    }
    std::ifstream again(path_, std::ios::binary);
    if (!again) throw unreadable(path_);
    CsvReader reader(again);
    // Read only to move past the header; header_ keeps the names from the first reading.
    readHeader(reader);
    read(reader, each, false);
}

void CsvRecords::read(CsvReader& reader, const std::function<void(const std::vector<CsvCell>&, int)>& each,
                      bool keep) {
    for (std::vector<CsvCell> cells; reader.next(cells);) {
        // A line holding just "" is not blank: its quoted flag makes it a record with one empty
        // text.
        if (cells.size() == 1 && cells[0].text.empty() && !cells[0].quoted) continue;  // blank line
        if (cells.size() != header_.size())
            throw EngineError(err::InvalidArgument, "line " + std::to_string(reader.line()) + " has " +
                                                        std::to_string(cells.size()) + " cells, the header " +
                                                        std::to_string(header_.size()));
        // The callback must run before the cells are moved into kept_, or it would see an emptied
        // vector.
        each(cells, reader.line());
        if (keep) {
            kept_.push_back(std::move(cells));
            keptLines_.push_back(reader.line());
        }
    }
}

}  // namespace tabrook::cli

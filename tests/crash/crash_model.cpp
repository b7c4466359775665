// The crash model: applying changes, and the log's text form (one line per intent start,
// operation and verdict; fields separated by blanks).
#include "tests/crash/crash_model.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tabrook::crash {

// Applies one change to the model alone. Every kind but 'C' and 'X' reaches its table through
// at(), which throws std::out_of_range for an unknown name, so a log out of step with the model
// stops the replay instead of quietly inventing a table.
void apply(Model& model, const Op& op) {
    switch (op.kind) {
        case 'I':
        case 'U':
            // Insert and update both store the whole row, so an update must carry all its fields,
            // not just the changed ones.
            model.tables.at(op.table).rows[op.id] = op.row;
            // One counter serves all tables and stays above each id stored: id 7 with nextId 5
            // gives 8. A delete doesn't lower it.
            if (op.id >= model.nextId) model.nextId = op.id + 1;
            break;
        case 'D':
            model.tables.at(op.table).rows.erase(op.id);
            break;
        case 'C':
            model.tables[op.table] = Table{};
            break;
        case 'X':
            model.tables.erase(op.table);
            break;
        case 'A':
            model.tables.at(op.table).extraIndex = true;
            break;
        case 'R':
            model.tables.at(op.table).extraIndex = false;
            break;
        default:
            throw std::logic_error("unknown operation");
    }
    if (op.kind == 'C') {
        // The number follows a one-letter prefix: "W3" gives 3 and moves nextTable to 4. std::stoi
        // throws when no digits follow the letter.
        const int number = std::stoi(op.table.substr(1));
        if (number >= model.nextTable) model.nextTable = number + 1;
    }
}

void apply(Model& model, const Transaction& txn) {
    for (const Op& op : txn.ops) apply(model, op);
}

// The standard fixes the output of mt19937, so length and seed are enough to rebuild the same text
// in another process, and the log needn't hold it.
std::string memoText(const Row& row) {
    std::mt19937 random(row.memoSeed);
    std::string text(row.memoLength, ' ');
    for (char& c : text) c = static_cast<char>('a' + random() % 26);
    return text;
}

std::string intentText(const Transaction& txn) {
    std::ostringstream out;
    out << "B " << txn.number << (txn.rolledBack ? " R" : " C") << "\n";
    for (const Op& op : txn.ops) {
        // An empty text is written as "-" because reading with >> skips blanks: without it,
        // memoLength would be taken for the text. A text holding blanks would shift the fields in
        // the same way.
        out << op.kind << " " << op.table << " " << op.id << " " << op.row.k << " "
            << (op.row.t.empty() ? "-" : op.row.t) << " " << op.row.memoLength << " "
            << op.row.memoSeed << "\n";
    }
    out << "E " << txn.number << "\n";
    return out.str();
}

std::string verdictText(const Transaction& txn) {
    return (txn.rolledBack ? "N " : "Y ") + std::to_string(txn.number) + "\n";
}

LogReading replayLog(const std::string& text, Model& model) {
    LogReading reading;
    std::optional<Transaction> open;  // an intent being read or awaiting its verdict
    bool intentEnded = false;
    size_t start = 0;
    while (true) {
        // A last line without its newline is ignored: "B 1 C\nE 1" gives a completeLength of 6 and
        // an intent that hasn't ended.
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) break;
        std::istringstream line(text.substr(start, end - start));
        start = end + 1;
        reading.completeLength = start;
        char kind = 0;
        line >> kind;
        if (kind == 'B') {
            Transaction txn;
            char intent = 0;
            line >> txn.number >> intent;
            txn.rolledBack = intent == 'R';
            reading.lastNumber = std::max(reading.lastNumber, txn.number);
            // A new intent replaces one still open, so only the last can end up pending.
            open = txn;
            intentEnded = false;
        } else if (kind == 'E') {
            intentEnded = true;
        } else if (kind == 'Y' || kind == 'N') {
            if (!open || !intentEnded) throw std::runtime_error("a verdict without its intent");
            // The operations wait in `open` until a 'Y' applies them together; those of an 'N'
            // never reach the model.
            if (kind == 'Y') {
                apply(model, *open);
                ++reading.committed;
            } else {
                ++reading.rolledBack;
            }
            open.reset();
        } else {
            if (!open) throw std::runtime_error("an operation outside an intent");
            Op op;
            op.kind = kind;
            line >> op.table >> op.id >> op.row.k >> op.row.t >> op.row.memoLength >>
                op.row.memoSeed;
            if (op.row.t == "-") op.row.t.clear();
            open->ops.push_back(op);
        }
    }
    // An intent cut short never reached its commit: the workload flushes it whole first.
    if (open && intentEnded) reading.pending = open;
    return reading;
}

void appendDurably(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0) throw std::runtime_error("cannot open the log " + path);
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // Both results are kept first so that the descriptor is closed before a failure throws. A
    // short write counts as a failure.
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    if (!written || !flushed) throw std::runtime_error("cannot write the log " + path);
}

}  // namespace tabrook::crash

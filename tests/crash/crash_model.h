// The crash test's model of the database and its side log. The workload writes each transaction
// to the log as an intent (its operations, flushed before it commits) and then a verdict line
// (flushed after the commit or rollback returned); the checker replays the log into the model.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tabrook::crash {

struct Row {
    int32_t k = 0;
    std::string t;            // 1..40 letters, indexed
    uint32_t memoLength = 0;  // 0: Null; else letters made from memoSeed (long values)
    uint32_t memoSeed = 0;
    bool operator==(const Row&) const = default;
};

struct Table {
    std::map<int32_t, Row> rows;  // by Id, the primary key
    bool extraIndex = false;      // the index "ByKT" on K;T exists
    bool operator==(const Table&) const = default;
};

struct Model {
    std::map<std::string, Table> tables;
    int32_t nextId = 1;
    int nextTable = 1;
    bool operator==(const Model& other) const { return tables == other.tables; }
};

// One change; `kind`: 'I' insert, 'U' update, 'D' delete a row; 'C' create a table, 'X' drop
// it; 'A' add the index ByKT, 'R' remove it.
struct Op {
    char kind = 'I';
    std::string table;
    int32_t id = 0;
    Row row;
};

struct Transaction {
    uint64_t number = 0;
    bool rolledBack = false;  // intended to be rolled back: must never show
    std::vector<Op> ops;
};

void apply(Model& model, const Op& op);
void apply(Model& model, const Transaction& txn);
std::string memoText(const Row& row);

// The intent block of a transaction, and its verdict line.
std::string intentText(const Transaction& txn);
std::string verdictText(const Transaction& txn);

// What a log says: the transactions with a verdict (committed ones applied to `model`), and the
// last intent without one, if any. `completeLength` is the length up to the last whole line.
struct LogReading {
    std::optional<Transaction> pending;
    uint64_t committed = 0;
    uint64_t rolledBack = 0;
    uint64_t lastNumber = 0;  // the highest transaction number met
    size_t completeLength = 0;
};
LogReading replayLog(const std::string& text, Model& model);

// Appends `text` to the log file and flushes it to disk.
void appendDurably(const std::string& path, const std::string& text);

}  // namespace tabrook::crash

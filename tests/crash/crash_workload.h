// The crash test's workload: random transactions on a database until the process is killed.
// Each transaction's intent is in the log before it commits, its verdict right after.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dao/dao.h"
#include "tests/crash/crash_model.h"

namespace tabrook::crash {

// Runs transactions on `database`, starting from `model` (what the file holds), numbering them
// from `firstNumber`, writing one byte to `progressFd` after each step; returns only on error.
// Row transactions (some rolled back), table creation and deletion, index creation and removal.
[[noreturn]] void runWorkload(const std::string& database, const std::string& log, Model model,
                              uint64_t firstNumber, uint32_t seed, int progressFd);

// The table's definition as the workload creates it: Id (Long, primary key), K (Long, index
// ByK), T (Text 40, index ByT), M (Memo).
void createWorkloadTable(Database& db, const std::string& name);

}  // namespace tabrook::crash

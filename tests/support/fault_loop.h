// The fault loop of the crash-safety tests: for n = 1, 2, ... make a fresh copy of the starting
// file, run an operation with a fault injected at its n-th write or flush, then reopen the file
// with the real file system and check it; stop at the first n where no fault fired.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/fault_vfs.h"

namespace tabrook::testing {

struct FaultLoop {
    // Writes the starting file at `path`.
    std::function<void(const std::string& path)> prepare;
    // Runs the operation on `path` through `vfs`; may throw.
    std::function<void(Vfs& vfs, const std::string& path)> operation;
    // Checks the reopened file; `completed` tells whether the operation ran without a fault.
    std::function<void(const std::string& path, bool completed)> check;
};

// Returns the number of fault positions tried.
int runFaultLoop(const FaultLoop& loop, Fault fault, const std::string& path, int limit = 5000);

// The consistency walk over a file no one has open, and the checks of every index of every
// table (engine tables included): sound trees holding exactly one entry per row.
std::vector<std::string> problemsOf(const std::string& path);

using FileState = std::function<std::vector<std::string>(const std::string& path)>;

// The crash-safety check of one transaction: for each fault and each of its positions, a copy of
// `start` is changed by `operation` through the faulty file system; the file reopened afterwards
// has no problems and shows `before` or `after` (exactly `after` when no fault fired), as
// `stateOf` reads it. `work` is the copy's path; `minimumWrites` as for minimumPositions.
void expectBeforeOrAfterAtEveryFault(
    const std::string& start,
    const std::function<void(Vfs& vfs, const std::string& path)>& operation,
    const FileState& stateOf, const std::vector<std::string>& before,
    const std::vector<std::string>& after, std::initializer_list<Fault> faults, int minimumWrites,
    const std::string& work);

// The fewest fault positions a loop should have tried for an operation of about `writes` writes:
// a failed flush has only the flushes to hit (more than one: the journal's, then the file's).
inline int minimumPositions(Fault fault, int writes) {
    return fault == Fault::FailSync ? 1 : writes;
}

}  // namespace tabrook::testing

// runFaultLoop: one fresh copy per fault position.
#include "tests/support/fault_loop.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/storage/consistency.h"
#include "engine/storage/index_check.h"
#include "engine/storage/jet_file.h"
#include "engine/value/engine_error.h"

namespace tabrook::testing {

// Runs an operation over and over, each time on a newly prepared file with the fault moved one
// step further, until a run ends without the fault firing. The file is then examined through the
// real file system, so what counts is what reached the disk, not what the faulty layer reported.
// expectBeforeOrAfterAtEveryFault builds the three callbacks, and its check accepts a file that is
// structurally sound and shows either the old or the new state.
int runFaultLoop(const FaultLoop& loop, Fault fault, const std::string& path, int limit) {
    for (int n = 1; n <= limit; ++n) {
        SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)) + " at step " +
                     std::to_string(n));
        // A journal left by the previous round belongs to the previous copy; it must be gone
        // before the new copy is opened.
        posixVfs().remove(path + "-journal");
        loop.prepare(path);
        bool fired = false;
        {
            FaultVfs vfs;
            vfs.arm(fault, n);
            try {
                loop.operation(vfs, path);
            } catch (const EngineError&) {
            }
            // Read here because vfs ends with this block, before the check reopens the file.
            fired = vfs.fired();
        }
        loop.check(path, !fired);
        // A failed ASSERT in check returns from that callback alone, so the loop has to stop
        // itself.
        if (::testing::Test::HasFatalFailure()) return n;
        // The clean run is counted too: an operation with 3 writes returns 4 for FailWrite.
        if (!fired) return n;
    }
    ADD_FAILURE() << "the fault loop did not finish within " << limit << " steps";
    return limit;
}

std::vector<std::string> problemsOf(const std::string& path) {
    auto file = JetFile::open(posixVfs(), path, true);
    std::vector<std::string> problems = checkConsistency(*file);
    for (const CatalogEntry& entry : file->catalog()) {
        if (!entry.isTable()) continue;
        const TableDefinition& def = file->tableDefinition(entry.tdefPage(), entry.name);
        for (size_t i = 0; i < def.realIndexes.size(); ++i) {
            for (std::string& line : checkIndexTree(file->pager(), def, i))
                problems.push_back(std::move(line));
            for (std::string& line : checkIndexEntries(file->pager(), def, i, file->codePage()))
                problems.push_back(std::move(line));
        }
    }
    return problems;
}

void expectBeforeOrAfterAtEveryFault(
    const std::string& start,
    const std::function<void(Vfs& vfs, const std::string& path)>& operation,
    const FileState& stateOf, const std::vector<std::string>& before,
    const std::vector<std::string>& after, std::initializer_list<Fault> faults, int minimumWrites,
    const std::string& work) {
    FaultLoop loop;
    loop.prepare = [&](const std::string& path) {
        std::filesystem::copy_file(start, path, std::filesystem::copy_options::overwrite_existing);
    };
    loop.operation = operation;
    loop.check = [&](const std::string& path, bool completed) {
        const auto problems = problemsOf(path);
        ASSERT_TRUE(problems.empty()) << problems.front();
        const auto now = stateOf(path);
        if (completed) {
            EXPECT_EQ(now, after);
        } else {
            // An interrupted run may land on either side of the commit, but a mixture of both
            // states fails.
            EXPECT_TRUE(now == before || now == after);
        }
    };
    // Strictly greater, because the result includes the final run without a fault: with a minimum
    // of 5 writes, 6 is the lowest passing result.
    for (Fault fault : faults)
        EXPECT_GT(runFaultLoop(loop, fault, work), minimumPositions(fault, minimumWrites));
}

}  // namespace tabrook::testing

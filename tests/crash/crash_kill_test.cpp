// Crash test: a child process runs the random workload on a database and is killed with SIGKILL
// at random moments; after each kill the file reopens (rolling back a left journal), checks
// clean, and holds every transaction the side log calls committed and nothing of the others.
// TABROOK_CRASH_KILLS (default 25) and TABROOK_CRASH_SEED set the run's length and randomness.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <tuple>

#include "engine/dao/dao.h"
#include "engine/maint/check_database.h"
#include "tests/crash/crash_model.h"
#include "tests/crash/crash_workload.h"
#include "tests/support/fixture_files.h"

namespace tabrook::crash {
namespace {

namespace fs = std::filesystem;

// The tables as values can be compared: per table the ByKT flag and Id -> (K, T, M text).
using Content =
    std::map<std::string,
             std::pair<bool, std::map<int32_t, std::tuple<int32_t, std::string, std::string>>>>;

// The expected side of the comparison. content[name] makes an entry even for a table without rows,
// so an empty table still has to exist in the file. The memo is compared as the full text memoText
// gives.
Content contentOf(const Model& model) {
    Content content;
    for (const auto& [name, table] : model.tables) {
        auto& [extra, rows] = content[name];
        extra = table.extraIndex;
        for (const auto& [id, row] : table.rows) rows[id] = {row.k, row.t, memoText(row)};
    }
    return content;
}

// The actual side, read through the engine. System tables are skipped, and a table whose name does
// not start with W goes to strangers instead of the content, so that the caller can report it. A
// Null memo is read as an empty text, so the two compare equal.
Content contentOfFile(const std::string& path, std::vector<std::string>& strangers) {
    Content content;
    Database db = DBEngine::instance().OpenDatabase(path, true, true);
    TableDefs defs = db.TableDefs();
    for (int i = 0; i < defs.Count(); ++i) {
        TableDef def = defs[i];
        if (def.IsSystem()) continue;
        if (def.Name().rfind('W', 0) != 0) {
            strangers.push_back(def.Name());
            continue;
        }
        auto& [extra, rows] = content[def.Name()];
        Indexes indexes = def.Indexes();
        // Set once one index matches; later indexes cannot clear it.
        for (int j = 0; j < indexes.Count(); ++j) extra |= indexes[j].Name() == "ByKT";
        Recordset rs = db.OpenRecordset(def.Name(), dbOpenSnapshot);
        Fields fields = rs.Fields();
        for (; !rs.Eof(); rs.MoveNext()) {
            const Value memo = fields["M"].GetValue();
            rows[fields["Id"].GetValue().asLong()] = {fields["K"].GetValue().asLong(),
                                                      fields["T"].GetValue().asText(),
                                                      memo.isNull() ? "" : memo.asText()};
        }
        rs.Close();
    }
    db.Close();
    return content;
}

// Writes one line per table for a failure message, such as "W1 (ByKT): 2 rows, ids 3 5".
std::string describe(const Content& content) {
    std::ostringstream out;
    for (const auto& [name, table] : content) {
        out << name << (table.first ? " (ByKT)" : "") << ": " << table.second.size()
            << " rows, ids";
        for (const auto& [id, row] : table.second) out << " " << id;
        out << "\n";
    }
    return out.str();
}

// Read in binary, so that positions in the text are byte offsets in the file, as logOffset_ needs.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An unset or empty variable gives the fallback. Text that is not a number gives 0 through atoi.
int envOr(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

// Totals over all kills. A transaction in flight is counted only in the last two, not in
// committed.
struct Figures {
    int kills = 0;
    int journalsLeft = 0;
    uint64_t committed = 0;
    uint64_t rolledBack = 0;
    int inFlightKept = 0;    // committed by the file, killed before the log said so
    int inFlightUndone = 0;  // killed before or during the commit: rolled back by the reopen
};

// Carries the state from one kill to the next. After each successful check model_ equals the
// file's content and logOffset_ is the log's end, so the next round replays only what its own
// child wrote.
class CrashRun {
  public:
    CrashRun() : database_(dir_.file("crash.mdb")), log_(dir_.file("crash.log")) {
        DBEngine::instance().CreateDatabase(database_).Close();
    }

    // Starts the workload, lets it run `steps` steps, checks that a second opener is refused,
    // kills it and checks the file against the log.
    void killAfter(int steps, uint32_t seed) {
        // The child reports progress through this pipe, and the parent counts each byte as one
        // step.
        int progress[2];
        ASSERT_EQ(::pipe(progress), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(progress[0]);
            runWorkload(database_, log_, model_, nextNumber_, seed, progress[1]);
        }
        ::close(progress[1]);
        // The parent has closed its write end by now; otherwise a child that died early would
        // never give end of file and the read below would hang.
        int seen = 0;
        char buffer[64];
        while (seen < steps) {
            // Asks for no more than the steps still missing, so seen cannot pass steps. For 300
            // steps the first read asks for 64 bytes at most.
            const ssize_t n =
                ::read(progress[0], buffer, std::min<size_t>(sizeof buffer, steps - seen));
            if (n <= 0) break;
            seen += static_cast<int>(n);
        }
        int refusal = 0;
        // Tried while the child is still alive, since the refusal depends on its hold on the file.
        // If the child stopped early, refusal stays 0.
        if (seen == steps) {
            try {
                DBEngine::instance().OpenDatabase(database_, true, false).Close();
            } catch (const EngineError& e) {
                refusal = e.number;
            }
        }
        ::kill(child, SIGKILL);
        ::close(progress[0]);
        // Waiting makes sure the child is gone before the file is examined.
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Tells a kill from a workload that ended by itself. A failure returns here, so the kill
        // is neither counted nor checked.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the workload ended by itself (status " << status << ") after " << seen << " steps";
        EXPECT_EQ(refusal, err::FileInUse)
            << "a second opener was not refused while the workload held the file";
        ++figures_.kills;
        checkAfterKill();
    }

    const Figures& figures() const { return figures_; }

  private:
    // The order matters: the log is replayed into model_, the database is reopened so that a
    // journal is rolled back, and only then are structure and content checked. The content may
    // match the model as it stands, or the model with the one pending transaction applied;
    // anything else fails.
    void checkAfterKill() {
        const std::string text = fileText(log_);
        LogReading reading = replayLog(text.substr(logOffset_), model_);
        figures_.committed += reading.committed;
        figures_.rolledBack += reading.rolledBack;
        // Numbers never go back: a last number of 7 makes the next child start at 8.
        nextNumber_ = std::max(nextNumber_, reading.lastNumber + 1);
        // Cuts off a last entry the kill left incomplete, so the verdict appended below starts on
        // its own line. With an offset of 100 and a complete length of 40 the log keeps 140 bytes.
        fs::resize_file(log_, logOffset_ + reading.completeLength);

        // Counted before the reopen, which removes the journal.
        if (fs::exists(database_ + "-journal")) ++figures_.journalsLeft;
        DBEngine::instance().OpenDatabase(database_, true, false).Close();  // rolls a journal back
        EXPECT_FALSE(fs::exists(database_ + "-journal")) << "the reopen left the journal";
        const std::vector<std::string> problems = checkDatabase(posixVfs(), database_);
        ASSERT_TRUE(problems.empty())
            << "after kill " << figures_.kills << ": " << problems.front();

        // The message's front() is evaluated only if the expectation fails, when the list is not
        // empty.
        std::vector<std::string> strangers;
        const Content actual = contentOfFile(database_, strangers);
        EXPECT_TRUE(strangers.empty()) << strangers.front();
        const Content expected = contentOf(model_);
        if (actual == expected) {
            // The file shows nothing of the pending transaction, so the log gets the verdict N
            // with its number.
            if (reading.pending) {
                ++figures_.inFlightUndone;
                appendDurably(log_, "N " + std::to_string(reading.pending->number) + "\n");
            }
        } else {
            // Applied to a copy, so model_ changes only once the file is shown to hold the
            // transaction. One the log already calls rolled back may not appear in the file.
            Model after = model_;
            const bool canBePending = reading.pending && !reading.pending->rolledBack;
            if (canBePending) apply(after, *reading.pending);
            ASSERT_TRUE(canBePending && actual == contentOf(after))
                << "after kill " << figures_.kills << " the file holds\n"
                << describe(actual) << "but the log's committed transactions give\n"
                << describe(expected)
                << (reading.pending ? "with transaction " +
                                          std::to_string(reading.pending->number) + " in flight"
                                    : std::string("with nothing in flight"));
            model_ = after;
            ++figures_.inFlightKept;
            // The verdict Y settles in the log what the child could not write before it was
            // killed.
            appendDurably(log_, "Y " + std::to_string(reading.pending->number) + "\n");
        }
        // Moves past the verdict too; model_ already reflects it, and the next replay must not
        // meet it again.
        logOffset_ = fs::file_size(log_);
    }

    // Declared first, because the two paths below are made from it.
    testing::TempDir dir_;
    std::string database_;
    std::string log_;
    Model model_;
    uint64_t nextNumber_ = 1;
    size_t logOffset_ = 0;
    Figures figures_;
};

TEST(CrashKill, KilledWorkloadsLoseNoCommittedTransactionAndLeaveNoDamage) {
    const int kills = envOr("TABROOK_CRASH_KILLS", 25);
    std::mt19937 random(static_cast<uint32_t>(envOr("TABROOK_CRASH_SEED", 20261222)));
    CrashRun run;
    for (int i = 0; i < kills; ++i) {
        SCOPED_TRACE("kill " + std::to_string(i + 1));
        // Mostly short runs, so kills land at every stage, now and then a long one.
        const int steps = 1 + static_cast<int>(random() % (random() % 4 ? 30 : 300));
        // The child's seed comes from the same generator, so each run gets its own workload from
        // the one starting seed.
        run.killAfter(steps, random());
        // A failed ASSERT leaves only the function it stands in, so the loop has to stop by
        // itself; later rounds would build on a state that no longer holds.
        if (::testing::Test::HasFatalFailure()) break;
    }
    const Figures& f = run.figures();
    std::printf(
        "crash figures: kills %d, journals left %d, committed %llu, rolled back %llu, "
        "in flight kept %d, in flight undone %d\n",
        f.kills, f.journalsLeft, static_cast<unsigned long long>(f.committed),
        static_cast<unsigned long long>(f.rolledBack), f.inFlightKept, f.inFlightUndone);
    EXPECT_EQ(f.kills, kills);
    // Guards against a run that passes without having tested a single commit, as with 0 kills.
    EXPECT_GT(f.committed, 0u);
}

}  // namespace
}  // namespace tabrook::crash

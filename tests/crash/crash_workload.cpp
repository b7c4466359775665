// runWorkload: a random mix weighted towards row transactions with long values, kept to a few
// hundred rows in at most four tables so that every kill-and-check cycle stays quick.
#include "tests/crash/crash_workload.h"

#include <unistd.h>

#include <cstdio>
#include <random>

#include "engine/dao/dao.h"

namespace tabrook::crash {
namespace {

constexpr size_t kMaxTables = 4;
// The limit is per table: from 150 rows on, a table gets only updates and deletes.
constexpr size_t kMaxRows = 150;

// Tables, rows and index changes are chosen from model_, not by asking the database. The model
// must therefore change only once the database has, or later steps would look for rows that aren't
// there.
class Workload {
  public:
    Workload(const std::string& database, std::string log, Model model, uint64_t number,
             uint32_t seed, int progressFd)
        : db_(DBEngine::instance().OpenDatabase(database, true, false)),
          ws_(DBEngine::instance().Workspaces(0)),
          log_(std::move(log)),
          model_(std::move(model)),
          number_(number),
          random_(seed),
          progressFd_(progressFd) {}

    void step() {
        // With two or three tables, 0..3 creates, 4..6 drops, 7..11 toggles an index, 12..26 is a
        // row transaction rolled back and 27..99 one committed. With four tables 0..3 drops as
        // well; with one, 4..6 toggles. An empty model must create first, since the other steps
        // need a table to pick.
        const int dice = pick(100);
        if (model_.tables.empty() || (dice < 4 && model_.tables.size() < kMaxTables)) {
            createTable();
        } else if (dice < 7 && model_.tables.size() > 1) {
            dropTable();
        } else if (dice < 12) {
            toggleIndex();
        } else {
            rowTransaction(dice < 27);
        }
    }

  private:
    // Gives 0..n-1. n must be above zero, as it is the divisor.
    int pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
    void progress() { (void)!::write(progressFd_, "s", 1); }

    std::string anyTable() {
        auto it = model_.tables.begin();
        std::advance(it, pick(static_cast<int>(model_.tables.size())));
        return it->first;
    }

    Row randomRow() {
        Row row;
        row.k = pick(50) - 10;
        // Half the texts have 1..4 letters, the others 1..40. Together with the next line, where
        // about half the letters come from just a, b and c, this makes equal and similar index
        // keys common.
        const int length = 1 + pick(pick(2) ? 4 : 40);
        for (int i = 0; i < length; ++i) row.t += static_cast<char>('a' + pick(pick(2) ? 3 : 26));
        // Mostly short memos, some spread over several pages.
        const int size = pick(10);
        // Of ten draws, 0..2 give no memo, 3..6 up to 199 letters (0 again means Null), 7..8 give
        // 1000..3999 and 9 gives 4000..12999.
        row.memoLength = size < 3   ? 0
                         : size < 7 ? pick(200)
                         : size < 9 ? 1000 + pick(3000)
                                    : 4000 + pick(9000);
        row.memoSeed = random_();
        return row;
    }

    // Runs `body` as one transaction logged as `txn`: the intent before the commit or rollback
    // (and before a change that commits itself), the verdict after it.
    template <typename Body>
    void logged(Transaction txn, bool inWorkspaceTransaction, Body body) {
        if (inWorkspaceTransaction) {
            ws_.BeginTrans();
            body();
            // The body has run but nothing is committed yet. A kill before this line finds no
            // whole intent and no commit; a kill after the commit finds the intent in full.
            appendDurably(log_, intentText(txn));
            progress();
            txn.rolledBack ? ws_.Rollback() : ws_.CommitTrans();
        } else {
            // These changes commit by themselves inside the body, so the intent has to be on disk
            // before the body starts.
            appendDurably(log_, intentText(txn));
            progress();
            body();
        }
        progress();
        appendDurably(log_, verdictText(txn));
        // The model follows only after the verdict is written, and a rolled back transaction
        // leaves it as it was.
        if (!txn.rolledBack) apply(model_, txn);
        progress();
    }

    void createTable() {
        Transaction txn{number_++, false, {}};
        Op op;
        op.kind = 'C';
        // The "W" and number form is what apply() parses to keep nextTable ahead after a replay.
        op.table = "W" + std::to_string(model_.nextTable++);
        txn.ops.push_back(op);
        logged(txn, false, [&] { createWorkloadTable(db_, op.table); });
    }

    void dropTable() {
        Transaction txn{number_++, false, {}};
        Op op;
        op.kind = 'X';
        op.table = anyTable();
        txn.ops.push_back(op);
        logged(txn, false, [&] { db_.TableDefs().Delete(op.table); });
    }

    void toggleIndex() {
        Transaction txn{number_++, false, {}};
        Op op;
        op.table = anyTable();
        // The model tells whether the index exists, so the same step adds it one time and removes
        // it the next.
        op.kind = model_.tables.at(op.table).extraIndex ? 'R' : 'A';
        txn.ops.push_back(op);
        logged(txn, false, [&] {
            TableDef def = db_.TableDefs()[op.table];
            if (op.kind == 'R') {
                def.Indexes().Delete("ByKT");
                return;
            }
            Index index = def.CreateIndex("ByKT");
            index.SetFields("K;-T");
            def.Indexes().Append(index);
        });
    }

    void rowTransaction(bool rollBack) {
        Transaction txn{number_++, rollBack, {}};
        // Later operations must see earlier ones: a row inserted by the first may be updated or
        // deleted by the second. model_ stays untouched until logged() applies the whole, so after
        // a rollback the ids drawn here are used again.
        Model view = model_;  // the rows as this transaction changes them
        // Three times in four there are 1..4 operations, otherwise 1..25.
        const int count = 1 + pick(pick(4) ? 4 : 25);
        for (int i = 0; i < count; ++i) {
            Op op;
            op.table = anyTable();
            Table& table = view.tables.at(op.table);
            const int dice = pick(10);
            // An empty table has to get an insert. Below the limit, 0..4 inserts, 5..7 updates and
            // 8..9 deletes; at the limit 0..7 all update.
            if (table.rows.empty() || (dice < 5 && table.rows.size() < kMaxRows)) {
                op.kind = 'I';
                op.id = view.nextId++;
            } else {
                auto it = table.rows.begin();
                std::advance(it, pick(static_cast<int>(table.rows.size())));
                op.id = it->first;
                op.kind = dice < 8 ? 'U' : 'D';
            }
            if (op.kind != 'D') op.row = randomRow();
            apply(view, op);
            txn.ops.push_back(op);
        }
        logged(txn, true, [&] {
            for (const Op& op : txn.ops) {
                change(op);
                // A byte after each row lets the reader of progressFd_ act while the transaction
                // is still open.
                progress();
            }
        });
    }

    void change(const Op& op) {
        Recordset rs = db_.OpenRecordset(op.table, dbOpenTable);
        if (op.kind == 'I') {
            rs.AddNew();
            rs.Fields()["Id"].SetValue(Value::longInt(op.id));
        } else {
            rs.SetIndex("PrimaryKey");
            rs.SeekKey("=", {Value::longInt(op.id)});
            // The model says the row exists, so a miss means that database and model disagree. The
            // exception ends the workload through runWorkload().
            if (rs.NoMatch())
                throw EngineError(err::ItemNotFound,
                                  "row " + std::to_string(op.id) + " is missing");
            if (op.kind == 'D') {
                rs.Delete();
                rs.Close();
                return;
            }
            rs.Edit();
        }
        Fields fields = rs.Fields();
        fields["K"].SetValue(Value::longInt(op.row.k));
        fields["T"].SetValue(Value::text(op.row.t));
        // The else case stores Null explicitly, so that an update to length 0 clears the memo the
        // row had before.
        fields["M"].SetValue(op.row.memoLength ? Value::text(memoText(op.row)) : Value());
        rs.Update();
        rs.Close();
    }

    Database db_;
    Workspace ws_;
    std::string log_;
    Model model_;
    uint64_t number_;
    std::mt19937 random_;
    int progressFd_;
};

}  // namespace

void createWorkloadTable(Database& db, const std::string& name) {
    TableDef def = db.CreateTableDef(name);
    def.Fields().Append(def.CreateField("Id", static_cast<int>(DataType::Long)));
    def.Fields().Append(def.CreateField("K", static_cast<int>(DataType::Long)));
    def.Fields().Append(def.CreateField("T", static_cast<int>(DataType::Text), 40));
    def.Fields().Append(def.CreateField("M", static_cast<int>(DataType::Memo)));
    const struct {
        const char* name;
        const char* fields;
        bool primary;
    } indexes[] = {{"PrimaryKey", "Id", true}, {"ByK", "K", false}, {"ByT", "T", false}};
    for (const auto& shape : indexes) {
        Index index = def.CreateIndex(shape.name);
        index.SetFields(shape.fields);
        index.SetPrimary(shape.primary);
        def.Indexes().Append(index);
    }
    // The table is appended last, with its fields and indexes already in the definition, so it
    // never exists without the indexes the model assumes.
    db.TableDefs().Append(def);
}

void runWorkload(const std::string& database, const std::string& log, Model model,
                 uint64_t firstNumber, uint32_t seed, int progressFd) {
    try {
        // The loop has no exit of its own: either the process is killed or an exception leads to
        // exit status 3.
        Workload workload(database, log, std::move(model), firstNumber, seed, progressFd);
        while (true) workload.step();
    } catch (const EngineError& e) {
        std::fprintf(stderr, "workload: error %d: %s\n", e.number, e.text.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "workload: %s\n", e.what());
    }
    // _exit() runs no exit handlers and flushes no stdio buffers, so the message is flushed by
    // hand.
    std::fflush(stderr);
    ::_exit(3);
}

}  // namespace tabrook::crash

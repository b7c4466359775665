// tabrook-console-bench: the SQL console's Return SQL and the main window's Compress Database
// through the windows' own code (offscreen platform, a prompter that answers Yes):
//
//   tabrook-console-bench --make FILE ROWS          a table Big of ROWS rows, keyed on Id
//   tabrook-console-bench --return FILE SQL [N]     Return SQL N times (default 5): min and median
//   tabrook-console-bench --compress FILE TEMPFILE  one Compress Database, end to end
//
// bench/run_console_bench.sh runs the cases and sets the compression against cp of the file.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_measure.h"
#include "engine/dao/dao.h"
#include "engine/value/date_time.h"
#include "maintenance/database_maintenance.h"
#include "shell/app_state.h"
#include "shell/tbrk.h"
#include "sqlconsole/tbrksql.h"
#include "ui/fonts.h"
#include "ui/prompter.h"

using namespace tabrook;
using namespace tabrook::bench;

namespace {

// Answers Yes to every box and remembers the last one shown after the first.
class YesPrompter : public ui::Prompter {
  public:
    // Prompts in the order shown. compress() judges its run by how many there are and prints the
    // last one when it reports a failure.
    std::vector<std::string> boxes;
    int messageBox(const ui::MessageRequest& request) override {
        boxes.push_back(request.prompt);
        // 6 is the Yes button's number in the message boxes, so a confirmation lets the command go
        // on.
        return 6;
    }
    std::optional<std::string> inputBox(const ui::InputRequest&) override { return std::nullopt; }
    std::optional<std::string> openFile(const ui::FileRequest&) override { return std::nullopt; }
    ui::MenuItem* popupMenu(ui::Menu&) override { return nullptr; }
    void beep() override {}
    // Unloads the form at once instead of waiting for a user, which would block a run that has
    // nobody at the screen.
    void showModal(ui::Form& form) override { form.Unload(); }
};

// Creates the table definition first, then writes all rows in one transaction, so the load pays
// for a single commit rather than one for each row.
void make(const std::string& path, int64_t rows) {
    Database db = DBEngine::instance().CreateDatabase(path);
    TableDef table = db.CreateTableDef("Big");
    // The type numbers pair with the Value setters in the loop below: 4 Long, 10 Text, 7 Double, 5
    // Currency, 8 Date, 1 Boolean. The order matters too, since the loop addresses the fields by
    // position, f[0] to f[5].
    const struct {
        const char* name;
        int type;
        int size;
    } fields[] = {{"Id", 4, 0},    {"Name", 10, 40}, {"Amount", 7, 0},
                  {"Price", 5, 0}, {"When", 8, 0},   {"Done", 1, 0}};
    for (const auto& f : fields) table.Fields().Append(table.CreateField(f.name, f.type, f.size));
    Index key = table.CreateIndex("PrimaryKey");
    key.SetFields("+Id");
    key.SetPrimary(true);
    table.Indexes().Append(key);
    db.TableDefs().Append(table);
    Workspace ws = DBEngine::instance().Workspaces(0);
    ws.BeginTrans();
    Recordset rs = db.OpenRecordset("Big", dbOpenTable);
    Fields f = rs.Fields();
    // Day number of 1 January 2000. The row's date adds n % 9000 days and a half, so row 1 gets 2
    // January 2000 at noon.
    const double firstDay = dateTimeOf({2000, 1, 1, 0, 0, 0}).days;
    for (int64_t n = 1; n <= rows; ++n) {
        rs.AddNew();
        f[0].SetValue(Value::longInt(int32_t(n)));
        // Scatters the names against the Id order: with 1,000 rows, row 1 is "customer 919" and
        // row 2 "customer 838". As 7919 is prime, no name repeats unless rows is a multiple of it.
        f[1].SetValue(Value::text("customer " + std::to_string(n * 7919 % rows)));
        f[2].SetValue(Value::dbl(double(n % 100000) * 1.37));
        f[3].SetValue(Value::currency({n * 125 % 100000000}));
        f[4].SetValue(Value::date({firstDay + double(n % 9000) + 0.5}));
        f[5].SetValue(Value::boolean(n % 3 == 0));
        rs.Update();
    }
    rs.Close();
    ws.CommitTrans();
    db.Close();
}

// Fills the global state in place of the window's own open command. Ws comes first because Db is
// opened through it; the two flags ask for exclusive and writable access.
void openIntoAppState(const std::string& path) {
    AppState.Ws = DBEngine::instance().Workspaces(0);
    AppState.Db = AppState.Ws->OpenDatabase(path, true, false);
    AppState.DbPath = path;
    AppState.DbTitle = std::filesystem::path(path).filename().string();
}

// Presses the console's button through its click handler, so the time covers running the SQL and
// filling the grid. The result is the exit status: 0 if the grid has a row beyond its first, else
// 1.
int returnRows(const std::string& path, const std::string& sql, int repeat) {
    openIntoAppState(path);
    tbrksql console;
    console.Show();
    console.sqlText.setText(sql);
    std::vector<double> seconds;
    for (int i = 0; i < repeat; ++i) {
        const auto start = std::chrono::steady_clock::now();
        console.btnReturn_Click();
        seconds.push_back(secondsSince(start));
    }
    // Sorting puts the minimum in front and the median at size / 2: the third of 5 runs, or the
    // upper middle one of an even number. It needs at least one run, which main ensures.
    std::sort(seconds.begin(), seconds.end());
    std::printf(
        "Return SQL  %-70s  %d rows listed  min %.3f s  median %.3f s  peak memory %ld MB\n",
        sql.c_str(), console.Grid1.Rows() - 1, seconds.front(), seconds[seconds.size() / 2],
        peakKiB() / 1024);
    console.Unload();
    AppState.Db->Close();
    return console.Grid1.Rows() > 1 ? 0 : 1;
}

// Times the whole command as the window runs it, including the boxes that `answers` replies to
// without delay.
int compress(const std::string& path, const std::string& tempPath, YesPrompter& answers) {
    openIntoAppState(path);
    TBRK form;
    form.Show();
    const auto start = std::chrono::steady_clock::now();
    // The last argument supplies the temporary file's path through a callback, here the one from
    // the command line.
    CompressDatabaseCommand(form, posixVfs(), [&] { return tempPath; });
    const double took = secondsSince(start);
    // Exactly one box counts as success.
    if (answers.boxes.size() != 1) {
        std::fprintf(stderr, "Compress Database failed: %s\n", answers.boxes.back().c_str());
        return 1;
    }
    std::printf("Compress Database %.3f s, %lld MB now, peak memory %ld MB\n", took,
                static_cast<long long>(std::filesystem::file_size(path) / (1024 * 1024)),
                peakKiB() / 1024);
    AppState.Db->Close();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication is built, which is when Qt picks its platform. A value already
    // in the environment wins, so the bench can also be watched on a real screen.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string mode = argc > 1 ? argv[1] : "";
    QApplication app(argc, argv);
    ui::installFontSubstitutions();
    YesPrompter answers;
    // Declared after `answers` and so destroyed before it; the prompter outlives the scope that
    // refers to it.
    ui::PrompterScope scope(answers);
    try {
        if (mode == "--make" && argc == 4) {
            const auto start = std::chrono::steady_clock::now();
            make(argv[2], std::stoll(argv[3]));
            std::printf("made %s: %s rows in %.1f s\n", argv[2], argv[3], secondsSince(start));
            return 0;
        }
        // A REPEAT that is zero, negative or not a number becomes 1, because atoi gives 0 for text
        // and returnRows needs at least one timing.
        if (mode == "--return" && (argc == 4 || argc == 5))
            return returnRows(argv[2], argv[3], argc == 5 ? std::max(1, std::atoi(argv[4])) : 5);
        if (mode == "--compress" && argc == 4) return compress(argv[2], argv[3], answers);
    } catch (const EngineError& e) {
        std::fprintf(stderr, "error %d: %s\n", e.number, e.text.c_str());
        return 1;
    }
    std::fprintf(
        stderr,
        "usage: %s --make FILE ROWS | --return FILE SQL [REPEAT] | --compress FILE TEMPFILE\n",
        argv[0]);
    return 2;
}

// Benchmark of the main window's lists through the real window on the offscreen platform:
// FillTableList on a database of 500 tables and ShowTableFields on a table of 50 fields (both in
// a database the engine generates), the same on the largest sample files, and the list widget
// alone. Given files are copied to a temporary folder first.
//
//   tabrook-gui-bench [--tables FILE] [--fields FILE TABLE] [--repeat N]
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/app_state.h"
#include "shell/table_browser.h"
#include "shell/tbrk.h"
#include "ui/fonts.h"

namespace fs = std::filesystem;
using namespace tabrook;

namespace {

// Result of timeIt, in milliseconds.
struct Timing {
    double minMs, medianMs;
};

// Times each call on its own rather than the whole loop, so one slow call shifts neither the
// minimum nor, usually, the median. For an even count the median is the upper middle value: with
// 200 runs, ms[100], the 101st. repeat must be at least 1, which main ensures.
Timing timeIt(int repeat, const std::function<void()>& run) {
    std::vector<double> ms;
    for (int i = 0; i < repeat; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

// The goal is judged on the median, so a run with a few slow outliers can still meet it.
void report(const char* what, int items, Timing t) {
    std::printf("%-44s %5d items  min %8.3f ms  median %8.3f ms  (goal < 50 ms: %s)\n", what, items,
                t.minMs, t.medianMs, t.medianMs < 50 ? "met" : "MISSED");
}

std::string copyToTemp(const fs::path& source, const fs::path& dir) {
    const fs::path target = dir / source.filename();
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    // copy_file carries the source's permissions over, so a read-only sample would give a
    // read-only copy, while openDatabase asks for a writable one.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    return target.string();
}

// 500 tables of 3 fields, but "Wide" with 50 fields of alternating Text and Long types.
std::string generateDatabase(const fs::path& dir) {
    const std::string path = (dir / "tables500.mdb").string();
    Database db = DBEngine::instance().CreateDatabase(path);
    for (int t = 0; t < 500; ++t) {
        // Table 250 sits in the middle of the list and takes the place of "Table250", so the total
        // stays 500.
        const bool wide = t == 250;
        TableDef table = db.CreateTableDef(wide ? "Wide" : "Table" + std::to_string(t));
        // Even numbers give Text (10) and odd ones Long (4): field0 is Text, field1 Long. Fields
        // are appended before the table itself joins the database.
        for (int f = 0; f < (wide ? 50 : 3); ++f)
            table.Fields().Append(table.CreateField("field" + std::to_string(f), f % 2 ? 4 : 10, 50));
        db.TableDefs().Append(table);
    }
    db.Close();
    return path;
}

// Replaces the database the window works on. A non-empty DbTitle is the sign that one is open and
// must be closed first, so whoever closes it elsewhere has to clear the title as well.
void openDatabase(const std::string& path) {
    if (!AppState.DbTitle.empty()) AppState.Db->Close();
    AppState.Ws = DBEngine::instance().Workspaces(0);
    AppState.Db = AppState.Ws->OpenDatabase(path, true, false);
    AppState.DbTitle = fs::path(path).filename().string();
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path fixtures = TABROOK_FIXTURES_DIR;
    fs::path tablesFile;
    fs::path fieldsFile;
    std::string fieldsTable;
    int repeat = 200;
    // An option counts only when its values follow it: --fields needs two, --tables and --repeat
    // one. Anything else prints the usage and ends with status 2 before Qt starts.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--tables" && i + 1 < argc) {
            tablesFile = argv[++i];
        } else if (arg == "--fields" && i + 2 < argc) {
            fieldsFile = argv[++i];
            fieldsTable = argv[++i];
        } else if (arg == "--repeat" && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--tables FILE] [--fields FILE TABLE] [--repeat N]\n", argv[0]);
            return 2;
        }
    }
    QApplication app(argc, argv);
    ui::installFontSubstitutions();
    // The process number in the name keeps two runs at the same time from sharing, and later
    // deleting, one folder.
    const fs::path temp = fs::temp_directory_path() / ("tabrook-gui-bench-" + std::to_string(::getpid()));
    fs::create_directories(temp);
    int status = 0;
    try {
        TBRK form;
        form.Show();

        // Measures both lists in turn, each on its own database; the two paths may be the same
        // file, which is then closed and opened again.
        const auto benchLists = [&](const std::string& tablesPath, const std::string& fieldsPath,
                                    const std::string& table) {
            openDatabase(tablesPath);
            // An untimed first fill. It makes ListCount right in the call below, where the
            // compiler may evaluate the count before or after the timing.
            FillTableList(form);
            report(("FillTableList, " + fs::path(tablesPath).filename().string()).c_str(),
                   form.List1.ListCount(), timeIt(repeat, [&] { FillTableList(form); }));
            openDatabase(fieldsPath);
            // The list still shows the previous database's tables, and the row looked up next must
            // come from this one.
            FillTableList(form);
            const int row = form.List1.FindStringExact(table);
            if (row < 0) throw EngineError(3265, "there is no table " + table);
            // Sets by hand the name of the table that the selected row stands for, as the signals
            // of the list are held back during the selection.
            AppState.TableName = table;
            // Keeps the selection from reaching the widget's listeners, so the fields are not
            // shown by a handler as well as by the direct call below.
            form.List1.list()->blockSignals(true);
            form.List1.setListIndex(row);
            form.List1.list()->blockSignals(false);
            ShowTableFields(form);
            report(("ShowTableFields, " + fs::path(fieldsPath).filename().string() + " " + table).c_str(),
                   form.List2.ListCount(), timeIt(repeat, [&] { ShowTableFields(form); }));
        };
        // With --fields alone, that file serves for both measurements. With --tables alone there
        // is no table to show, so the run ends with an error.
        if (!tablesFile.empty() || !fieldsFile.empty()) {
            if (tablesFile.empty()) tablesFile = fieldsFile;
            if (fieldsFile.empty()) throw EngineError(3001, "--fields FILE TABLE is needed with --tables");
            benchLists(copyToTemp(tablesFile, temp), copyToTemp(fieldsFile, temp), fieldsTable);
        } else {
            const std::string generated = generateDatabase(temp);
            benchLists(generated, generated, "Wide");
            if (fs::exists(fixtures / "testV1997.mdb"))
                benchLists(copyToTemp(fixtures / "testIndexCodesV1997.mdb", temp),
                           copyToTemp(fixtures / "testV1997.mdb", temp), "Table2");
        }

        // The list widget alone at the sizes of the goal: 500 table names, 50 field lines.
        report("List box alone: 500 table names", 500, timeIt(repeat, [&] {
                   form.List1.Clear();
                   for (int i = 0; i < 500; ++i) {
                       form.List1.AddItem("Customer orders " + std::to_string(i));
                       // NewIndex is the row just added, so each item gets its number as in a list
                       // that keeps a key beside the text.
                       form.List1.setItemData(form.List1.NewIndex(), i + 7);
                   }
               }));
        report("List box alone: 50 field lines", 50, timeIt(repeat, [&] {
                   form.List2.Clear();
                   for (int i = 0; i < 50; ++i)
                       form.List2.AddItem("column" + std::to_string(i) + "\tText\t50\t2");
               }));
        if (!AppState.DbTitle.empty()) AppState.Db->Close();
        // Marks the database as closed, in step with the test in openDatabase.
        AppState.DbTitle.clear();
    } catch (const EngineError& e) {
        // Records the failure instead of returning, so the temporary folder is still removed
        // below.
        std::fprintf(stderr, "error %d: %s\n", e.number, e.text.c_str());
        status = 1;
    }
    fs::remove_all(temp);
    return status;
}

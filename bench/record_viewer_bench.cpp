// tabrook-record-viewer-bench: the record viewer opened on a large table (its load walks to the
// last record for the count), in table order and ordered by an indexed field; and the bulk record
// generator adding N copies of a record in one transaction, against SQLite inserting the same
// copies in one transaction. Each phase can run alone (--only) to measure its peak memory.
#include <sqlite3.h>

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "bench/bench_measure.h"
#include "bench/bench_rows.h"
#include "bench/tabrook_side.h"
#include "records/rec_view.h"
#include "shell/app_state.h"
#include "shell/tbrk.h"
#include "ui/menu.h"
#include "ui/prompter.h"

using namespace tabrook;
using namespace tabrook::bench;

namespace {

using Clock = std::chrono::steady_clock;

// Answers every box with OK, the file dialog with the bench file, and runs `onViewer` on the
// viewer once it is loaded, then closes it.
class BenchPrompter : public ui::Prompter {
  public:
    // Set by openViewer before it triggers Open, since the path is handed out from inside that
    // action.
    std::string file;
    // May be empty; showModal then just unloads the form.
    std::function<void(RecView&)> onViewer;
    std::string lastMessage;
    int messageBox(const ui::MessageRequest& request) override {
        lastMessage = request.prompt;
        return 1;
    }
    std::optional<std::string> inputBox(const ui::InputRequest&) override { return std::nullopt; }
    std::optional<std::string> openFile(const ui::FileRequest&) override { return file; }
    ui::MenuItem* popupMenu(ui::Menu&) override { return nullptr; }
    void beep() override {}
    // Stands in for the modal loop: the callback runs to its end on the loaded form, then the form
    // is unloaded and the caller continues. While a callback is set, the form must be a RecView,
    // or the reference cast throws std::bad_cast.
    void showModal(ui::Form& form) override {
        if (onViewer) onViewer(dynamic_cast<RecView&>(form));
        form.Unload();
    }
};

// Opens `path` in the main window, selects the table (and the field at `field` when >= 0) and
// opens the viewer; returns the seconds from View Records to the loaded viewer.
double openViewer(BenchPrompter& prompter, TBRK& main, const std::string& path, int field,
                  const std::function<void(RecView&)>& then = {}) {
    prompter.file = path;
    main.Open_Op.action()->trigger();
    main.List1.setListIndex(main.List1.FindStringExact("Customers"));
    // The handler is called by hand after the index is set, so that it finds the table already
    // selected. The field list below is driven the same way.
    main.List1_Click();
    // The field is a position in List2: main passes 1 for the name, and -1 to leave the field
    // unselected, which gives table order.
    if (field >= 0) {
        main.List2.setListIndex(field);
        main.List2_Click();
    }
    double seconds = 0;
    const auto start = Clock::now();
    // The time is taken on entry, so neither the printing nor the work in `then` counts towards
    // the opening. The lambda holds references to this function's locals and is valid only during
    // this call.
    prompter.onViewer = [&](RecView& viewer) {
        seconds = secondsSince(start);
        std::cout << "  viewer: " << viewer.cRcount.Caption() << ", first record's name \""
                  << viewer.tValue[1]->Text() << "\"\n";
        if (then) then(viewer);
    };
    // Counts on the viewer being shown and closed before trigger returns. If no viewer appears,
    // the callback does not run and the result stays 0.
    main.View_Op.action()->trigger();
    // Dropped before the locals it refers to go out of scope.
    prompter.onViewer = nullptr;
    if (!prompter.lastMessage.empty()) std::cout << "  message: " << prompter.lastMessage << "\n";
    // Closes the database so that the next call can begin again with Open.
    main.Close_Op.action()->trigger();
    return seconds;
}

// SQLite: `rows` copies of one record in one transaction, the id given by SQLite.
double sqliteCopies(const std::string& path, int64_t rows) {
    // The measured time includes opening the file, creating the table, the commit and the close.
    const auto start = Clock::now();
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(
        db,
        "CREATE TABLE Customers (id INTEGER PRIMARY KEY, name TEXT, city TEXT, quantity INTEGER, "
        "price INTEGER, ratio REAL, due REAL, active INTEGER, code INTEGER, note TEXT)",
        nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    // The NULL is the id, so parameter 1 is the name and parameter 9 the note.
    sqlite3_prepare_v2(db, "INSERT INTO Customers VALUES (NULL,?,?,?,?,?,?,?,?,?)", -1, &insert,
                       nullptr);
    const BenchRow row = benchRow(1);
    for (int64_t n = 0; n < rows; ++n) {
        // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes during the bind call.
        sqlite3_bind_text(insert, 1, row.name.c_str(), static_cast<int>(row.name.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, row.city.c_str(), static_cast<int>(row.city.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, row.quantity);
        sqlite3_bind_int64(insert, 4, row.priceScaled);
        sqlite3_bind_double(insert, 5, row.ratio);
        sqlite3_bind_double(insert, 6, row.when);
        // True is stored as -1, not 1.
        sqlite3_bind_int(insert, 7, row.active ? -1 : 0);
        sqlite3_bind_int(insert, 8, row.code);
        sqlite3_bind_text(insert, 9, row.note.c_str(), static_cast<int>(row.note.size()),
                          SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            std::cerr << "sqlite insert: " << sqlite3_errmsg(db) << "\n";
            break;
        }
        // A stepped statement must be reset before values can be bound to it again; the next round
        // binds all nine.
        sqlite3_reset(insert);
    }
    // Must precede sqlite3_close, which refuses to close a connection that still has unfinalized
    // statements.
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return secondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    int64_t rows = 1000000;
    std::string dir = std::filesystem::temp_directory_path() / "tabrook-record-viewer-bench";
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last, without its value, fails the i + 1 test and ends in the usage
        // branch.
        if (arg == "--rows" && i + 1 < argc)
            rows = std::stoll(argv[++i]);
        else if (arg == "--dir" && i + 1 < argc)
            dir = argv[++i];
        else if (arg == "--only" && i + 1 < argc)
            only = argv[++i];
        else {
            std::cerr << "usage: tabrook-record-viewer-bench [--rows N] [--dir DIR] "
                         "[--only make|open-table|open-indexed|add|sqlite-add]\n";
            return 2;
        }
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::filesystem::create_directories(dir);
    const std::string big = dir + "/big.mdb", sample = dir + "/sample.mdb",
                      sqlite = dir + "/copies.sqlite";
    BenchPrompter prompter;
    // Prompter and scope are declared before the main form, so they outlive it and still answer
    // boxes shown while it is destroyed.
    ui::PrompterScope scope(prompter);
    TBRK main;
    main.Show();
    // Without --only every phase runs.
    const auto want = [&](const char* phase) { return only.empty() || only == phase; };
    const bool needsBig = want("make") || want("open-table") || want("open-indexed");
    // The make phase rebuilds the big file each time. The open phases reuse an existing one and
    // build it only when absent, so --rows has no effect on a reused file.
    if (want("make") || (needsBig && !std::filesystem::exists(big))) {
        std::filesystem::remove(big);
        std::cout << "made " << rows << " rows with a primary key and a name index in "
                  << tabrookInsert(big, rows, true) << " s\n";
    }
    if (want("open-table"))
        std::cout << "open in table order: " << openViewer(prompter, main, big, -1) << " s\n";
    if (want("open-indexed"))
        std::cout << "open ordered by the indexed name: " << openViewer(prompter, main, big, 1)
                  << " s\n";
    if (want("add")) {
        std::filesystem::remove(sample);
        // One record is enough: it is the one the generator copies.
        tabrookInsert(sample, 1, false);
        double seconds = 0;
        // The return value, the opening time, is ignored. The timer inside the callback covers
        // only the click that starts the generator, not the filling in of the count.
        openViewer(prompter, main, sample, -1, [&](RecView& viewer) {
            viewer.btnAddNo_Click();
            viewer.tNum.setText(std::to_string(rows));
            const auto start = Clock::now();
            viewer.btnAddStart_Click();
            seconds = secondsSince(start);
        });
        std::cout << "bulk generator, " << rows << " copies: " << seconds << " s\n";
        Database db = DBEngine::instance().OpenDatabase(sample, true, true);
        Recordset rs = db.OpenRecordset("Customers", dbOpenSnapshot);
        // A snapshot's RecordCount covers only the records visited so far, so the walk to the end
        // is needed. The original counts too: 1000 copies should show 1001.
        rs.MoveLast();
        std::cout << "  records now " << rs.RecordCount() << "\n";
        rs.Close();
        db.Close();
    }
    if (want("sqlite-add")) {
        std::filesystem::remove(sqlite);
        std::cout << "sqlite, " << rows << " copies: " << sqliteCopies(sqlite, rows) << " s\n";
    }
    std::cout << "peak memory: " << peakKiB() / 1024 << " MiB\n";
    return 0;
}

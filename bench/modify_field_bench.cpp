// Modify Field on a large table: the table rebuild in modify mode (two passes through
// "TempDest", every value moved as its text form) against SQLite's create-copy-drop-rename of
// the same table, in one run. Usage: tabrook-modify-field-bench [ROWS] [FOLDER] [--keep]
// (--keep leaves both files in FOLDER, for `tabrook-cli check` on the rebuilt one).
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/sqlite_side.h"
#include "bench/tabrook_side.h"
#include "engine/dao/dao.h"
#include "schema/rebuild_table.h"
#include "shell/app_state.h"
#include "ui/prompter.h"

namespace tabrook::bench {
namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Any box the rebuild shows means it failed: print it and answer OK.
class PrintingPrompter : public ui::Prompter {
  public:
    bool failed = false;
    int messageBox(const ui::MessageRequest& request) override {
        std::fprintf(stderr, "%s\n", request.prompt.c_str());
        failed = true;
        return 1;
    }
    std::optional<std::string> inputBox(const ui::InputRequest&) override { return std::nullopt; }
    std::optional<std::string> openFile(const ui::FileRequest&) override { return std::nullopt; }
    ui::MenuItem* popupMenu(ui::Menu&) override { return nullptr; }
    void beep() override {}
    void showModal(ui::Form&) override {}
};

// The city field (Text 30) becomes Text 40, as Modify Field does it.
double tabrookModify(const std::string& path, int64_t rows) {
    PrintingPrompter prompter;
    ui::PrompterScope scope(prompter);
    const auto start = std::chrono::steady_clock::now();
    AppState.Ws = DBEngine::instance().Workspaces(0);
    AppState.Db = AppState.Ws->OpenDatabase(path, true, false);
    AppState.FieldIndex = 2;
    FieldChange change;
    change.NewName = "city";
    change.NewType = 10;
    change.NewSize = 40;
    change.OldType = 10;
    RebuildProgress progress;
    const int16_t result =
        RebuildTable("Customers", "Customers", RebuildMode::Modify, true, change, progress);
    const int64_t count = AppState.Db->TableDefs()["Customers"].RecordCount();
    const int32_t size = AppState.Db->TableDefs()["Customers"].Fields()[2].Size();
    AppState.Db->Close();
    const double seconds = secondsSince(start);
    if (result != -1 || prompter.failed || count != rows || size != 40) {
        std::fprintf(stderr, "the rebuild did not complete (result %d, %lld rows, size %d)\n",
                     result, static_cast<long long>(count), size);
        std::exit(1);
    }
    return seconds;
}

void exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s: %s\n", sql, message ? message : "");
        std::exit(1);
    }
}

// The same change in SQLite: a new table with the wider column, every row copied, the old table
// dropped, the new one renamed and its index made again, in one transaction.
double sqliteModify(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::exit(1);
    exec(db, "BEGIN");
    exec(db,
         "CREATE TABLE TempDest (id INTEGER PRIMARY KEY, name TEXT, city VARCHAR(40), quantity "
         "INTEGER, "
         "price INTEGER, ratio REAL, due REAL, active INTEGER, code INTEGER, note TEXT)");
    exec(db, "INSERT INTO TempDest SELECT * FROM Customers");
    exec(db, "DROP TABLE Customers");
    exec(db, "ALTER TABLE TempDest RENAME TO Customers");
    exec(db, "CREATE INDEX name ON Customers(name)");
    exec(db, "COMMIT");
    sqlite3_close(db);
    return secondsSince(start);
}

}  // namespace
}  // namespace tabrook::bench

int main(int argc, char** argv) {
    using namespace tabrook::bench;
    char* end = nullptr;
    const int64_t rows = argc > 1 ? std::strtoll(argv[1], &end, 10) : 1000000;
    if (argc > 1 && (*end != '\0' || rows <= 0)) {
        std::fputs("usage: tabrook-modify-field-bench [ROWS [FOLDER [--keep]]]\n", stderr);
        return 2;
    }
    const std::filesystem::path folder =
        argc > 2 ? std::filesystem::path(argv[2])
                 : std::filesystem::temp_directory_path() / "tabrook-modify-bench";
    const bool keep = argc > 3 && std::string(argv[3]) == "--keep";
    // Only the two files made here are replaced and removed, never the rest of the folder.
    const bool madeFolder = std::filesystem::create_directories(folder);
    const std::string mdb = (folder / "modify.mdb").string(),
                      sqlite = (folder / "modify.sqlite").string();
    std::filesystem::remove(mdb);
    std::filesystem::remove(sqlite);
    const double fillTabrook = tabrookInsert(mdb, rows, true);
    const double fillSqlite = sqliteInsert(sqlite, rows, true);
    std::printf("filled %lld rows (primary key and a name index): tabrook %.2f s, sqlite %.2f s\n",
                static_cast<long long>(rows), fillTabrook, fillSqlite);
    const double sqliteSeconds = sqliteModify(sqlite);
    const double tabrookSeconds = tabrookModify(mdb, rows);
    std::printf(
        "modify field (Text 30 -> Text 40): tabrook %.2f s (two passes), sqlite %.2f s, ratio "
        "%.2f\n",
        tabrookSeconds, sqliteSeconds, tabrookSeconds / sqliteSeconds);
    std::printf("file sizes: tabrook %.1f MB, sqlite %.1f MB\n",
                std::filesystem::file_size(mdb) / 1e6, std::filesystem::file_size(sqlite) / 1e6);
    if (!keep) {
        std::filesystem::remove(mdb);
        std::filesystem::remove(sqlite);
        std::error_code notEmpty;
        if (madeFolder) std::filesystem::remove(folder, notEmpty);  // only while it is empty
    }
    return 0;
}

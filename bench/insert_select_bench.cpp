// tabrook-insert-select-bench: time and peak memory of `INSERT INTO T2 SELECT * FROM Customers`
// and `SELECT * INTO T3 FROM Customers` over the write benchmark's ten-field table, in our engine
// and in SQLite (INSERT ... SELECT, CREATE TABLE ... AS SELECT), and of our INSERT of a table into
// itself; and the memory of our DELETE of every other row and of an UPDATE through a join of
// every row (`Pairs` holds each id of Customers, its primary key, with a code). `load` writes both
// source files once; `run` copies one to a work file and runs one statement in this process, so
// that the peak resident set it prints (getrusage) is that statement's alone. The CPU time printed
// includes opening and closing the file.
#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "bench/sqlite_side.h"
#include "bench/tabrook_side.h"
#include "engine/dao/dao.h"

using namespace tabrook;

namespace {

const char* const kTargetColumns =
    "(id LONG, name TEXT(50), city TEXT(30), quantity SHORT, price CURRENCY, ratio DOUBLE, "
    "due DATETIME, active BIT, code BYTE, note TEXT(100))";
const char* const kSqliteTargetColumns =
    "(id INTEGER, name TEXT, city TEXT, quantity INTEGER, price INTEGER, ratio REAL, due REAL, "
    "active INTEGER, code INTEGER, note TEXT)";

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// User and system CPU seconds of this process so far.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void sqliteExec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "?";
        sqlite3_free(message);
        throw std::runtime_error("sqlite: " + text + " in " + sql);
    }
}

void load(const std::string& dir, int64_t rows) {
    std::filesystem::create_directories(dir);
    const std::string mdb = dir + "/source.mdb", lite = dir + "/source.sqlite";
    std::filesystem::remove(mdb);
    std::filesystem::remove(lite);
    std::cout << "load tabrook: " << bench::tabrookInsert(mdb, rows, false) << " s\n";
    std::cout << "load sqlite: " << bench::sqliteInsert(lite, rows, false) << " s\n";
    Database db = DBEngine::instance().OpenDatabase(mdb);
    db.Execute(std::string("CREATE TABLE T2 ") + kTargetColumns);
    db.Execute("CREATE TABLE Pairs (id LONG CONSTRAINT PairsKey PRIMARY KEY, code BYTE)");
    db.Execute("INSERT INTO Pairs SELECT id, code FROM Customers");
    db.Close();
    sqlite3* s = nullptr;
    sqlite3_open(lite.c_str(), &s);
    sqliteExec(s, std::string("CREATE TABLE T2 ") + kSqliteTargetColumns);
    sqlite3_close(s);
}

// Runs `what` on a fresh copy of the source; prints seconds, rows and peak RSS.
int run(const std::string& dir, const std::string& what) {
    const bool ours = what.rfind("tabrook-", 0) == 0;
    const bool into = what.size() > 5 && what.compare(what.size() - 5, 5, "-into") == 0;
    const bool self = what == "tabrook-self";
    const bool inTransaction =
        what.size() > 15 && what.compare(what.size() - 15, 15, "-in-transaction") == 0;
    const bool del = what.rfind("tabrook-delete", 0) == 0;
    const bool joinUpdate = what.rfind("tabrook-join-update", 0) == 0;
    const bool chained = what == "tabrook-join-update-chained";
    const std::string source = dir + (ours ? "/source.mdb" : "/source.sqlite");
    const std::string work = dir + (ours ? "/work.mdb" : "/work.sqlite");
    std::filesystem::copy_file(source, work, std::filesystem::copy_options::overwrite_existing);
    const long before = peakKiB();
    int64_t affected = 0;
    double seconds = 0;
    const double cpuBefore = cpuSeconds();
    if (ours) {
        Database db = DBEngine::instance().OpenDatabase(work);
        Workspace ws = DBEngine::instance().Workspaces(0);
        const auto start = std::chrono::steady_clock::now();
        if (inTransaction) ws.BeginTrans();
        db.Execute(del          ? "DELETE FROM Customers WHERE id MOD 2 = 0"
                   : chained    ? "UPDATE Customers INNER JOIN Pairs ON Customers.id = Pairs.id "
                                  "SET Customers.quantity = Customers.quantity + Pairs.code"
                   : joinUpdate ? "UPDATE Customers INNER JOIN Pairs ON Customers.id = Pairs.id "
                                  "SET Customers.quantity = Pairs.code + 1"
                   : into       ? "SELECT * INTO T3 FROM Customers"
                   : self       ? "INSERT INTO Customers SELECT * FROM Customers"
                                : "INSERT INTO T2 SELECT * FROM Customers");
        affected = db.RecordsAffected();
        if (inTransaction) ws.CommitTrans();
        seconds = secondsSince(start);
        db.Close();
    } else {
        sqlite3* s = nullptr;
        sqlite3_open(work.c_str(), &s);
        const auto start = std::chrono::steady_clock::now();
        sqliteExec(s, into ? "CREATE TABLE T3 AS SELECT * FROM Customers"
                           : "INSERT INTO T2 SELECT * FROM Customers");
        seconds = secondsSince(start);
        affected = sqlite3_changes(s);
        sqlite3_close(s);
    }
    const double cpu = cpuSeconds() - cpuBefore;
    std::cout << what << ": " << seconds << " s (CPU " << cpu << " s), " << affected
              << " rows, peak RSS " << peakKiB() / 1024 << " MiB (" << before / 1024
              << " MiB before opening the file)\n";
    std::filesystem::remove(work);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string verb = argc > 2 ? argv[1] : "";
    try {
        if (verb == "load") {
            load(argv[2], argc > 3 ? std::stoll(argv[3]) : 1000000);
            return 0;
        }
        if (verb == "run" && argc > 3) {
            const std::string what = argv[3];
            if (what == "tabrook-insert" || what == "tabrook-into" || what == "tabrook-self" ||
                what == "tabrook-insert-in-transaction" || what == "tabrook-delete" ||
                what == "tabrook-delete-in-transaction" || what == "tabrook-join-update" ||
                what == "tabrook-join-update-in-transaction" ||
                what == "tabrook-join-update-chained" || what == "sqlite-insert" ||
                what == "sqlite-into")
                return run(argv[2], what);
        }
    } catch (const EngineError& e) {
        std::cerr << "error " << e.number << ": " << e.text << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
    std::cerr
        << "usage: tabrook-insert-select-bench load DIR [ROWS]\n"
           "       tabrook-insert-select-bench run DIR "
           "tabrook-insert|tabrook-insert-in-transaction|tabrook-into|tabrook-self|\n"
           "       tabrook-delete|tabrook-delete-in-transaction|tabrook-join-update|\n"
           "       tabrook-join-update-in-transaction|tabrook-join-update-chained|sqlite-insert|\n"
           "       sqlite-into\n"
           "  tabrook-self: INSERT INTO Customers SELECT * FROM Customers (its rows read\n"
           "  into the row store first)\n"
           "  tabrook-delete: DELETE FROM Customers WHERE id MOD 2 = 0\n"
           "  tabrook-join-update: UPDATE Customers INNER JOIN Pairs ON Customers.id = Pairs.id\n"
           "  SET Customers.quantity = Pairs.code + 1\n"
           "  tabrook-join-update-chained: the same with SET Customers.quantity =\n"
           "  Customers.quantity + Pairs.code (a SET reading a field SETs change)\n"
           "  ...-in-transaction: the statement between BeginTrans and CommitTrans\n";
    return 2;
}

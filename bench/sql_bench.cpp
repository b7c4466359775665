// tabrook-sql-bench: SQL queries over N generated rows (default 1,000,000) in our engine and in
// SQLite, side by side in one run: filter + aggregate, a join through the primary key of a
// 10,000-row table, GROUP BY over 1,000 groups, ORDER BY an indexed field with TOP 2000, and an
// UPDATE of 10% of the rows. Every result row is read and folded into a checksum per engine.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/dao/dao.h"

using namespace tabrook;

namespace {

// Builds the same generated tables, Big and Dim, in two database files and times a fixed list of
// queries against both. bigRow and mix derive each row from its number alone, so tabrookLoad and
// sqliteLoad store equal data without sharing any. main loads first, then for each Query calls
// tabrookRun and sqliteRun in turn, each on a freshly opened database. Both runs fold what they
// read into a checksum that starts at zero; main compares the two and prints median seconds and
// their ratio.
constexpr int64_t kDimRows = 10000;
// Grp runs from 0 to 999, so the UPDATE's Grp < 100 picks 100 of 1,000 groups, the 10% its
// description names. Changing this number changes that share and the GROUP BY description as well.
constexpr int64_t kGroups = 1000;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A SplitMix64 step: unsigned arithmetic wraps by definition, and the shifts and odd multipliers
// can each be undone, so distinct inputs give distinct outputs. It has no state, which lets both
// loaders compute row n independently.
uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

struct BigRow {
    int32_t id, grp, k, score;
    int16_t qty;
    double amount;
    std::string name;
};

// Cuts the columns out of one 64-bit hash by shifting and taking remainders. For n = 0 the row is
// id 1, grp 535, k 3172, score 10504571, qty 96, amount 731.37 and name "name22685". The + 1 on k
// keeps it within 1 to kDimRows, the keys stored in Dim, so the inner join finds a partner for
// each Big row.
BigRow bigRow(int64_t n) {
    const uint64_t r = mix(static_cast<uint64_t>(n));
    return BigRow{static_cast<int32_t>(n + 1),
                  static_cast<int32_t>(r % kGroups),
                  static_cast<int32_t>((r >> 10) % kDimRows + 1),
                  static_cast<int32_t>((r >> 24) % 100000000),
                  static_cast<int16_t>((r >> 40) % 100),
                  static_cast<double>((r >> 20) % 100000) / 100.0,
                  "name" + std::to_string((r >> 8) % 50000)};
}

// One benchmark step, written once in each engine's dialect. The two texts must mean the same and
// return their columns in the same order, or the checksums differ.
struct Query {
    const char* what;
    std::string jet, sqlite;
    // Marks a statement that returns no rows. tabrookRun needs it to choose between Execute, which
    // refuses a SELECT, and OpenRecordset, which refuses the rest.
    bool action = false;
};

// The positions in each entry follow Query's members; an entry that leaves out the last one is a
// SELECT. The dialects differ here in TOP 2000 against LIMIT 2000.
std::vector<Query> queries() {
    return {
        {"filter + aggregate",
         "SELECT Count(*), Sum(Amount), Avg(Qty) FROM Big WHERE Qty > 50 And Amount < 500",
         "SELECT count(*), sum(Amount), avg(Qty) FROM Big WHERE Qty > 50 AND Amount < 500"},
        {"join with 10,000 rows by key",
         "SELECT Count(*), Sum(Big.Amount), Max(Dim.Label) FROM Big INNER JOIN Dim ON Big.K = "
         "Dim.K "
         "WHERE Dim.Weight < 50",
         "SELECT count(*), sum(Big.Amount), max(Dim.Label) FROM Big INNER JOIN Dim ON Big.K = "
         "Dim.K "
         "WHERE Dim.Weight < 50"},
        {"GROUP BY 1,000 groups",
         "SELECT Grp, Count(*), Sum(Amount), Max(Qty) FROM Big GROUP BY Grp",
         "SELECT Grp, count(*), sum(Amount), max(Qty) FROM Big GROUP BY Grp"},
        {"ORDER BY indexed field, TOP 2000",
         "SELECT TOP 2000 ID, Score, Name FROM Big ORDER BY Score",
         "SELECT ID, Score, Name FROM Big ORDER BY Score LIMIT 2000"},
        {"UPDATE 10% of the rows", "UPDATE Big SET Amount = Amount + 1 WHERE Grp < 100",
         "UPDATE Big SET Amount = Amount + 1 WHERE Grp < 100", true},
    };
}

// Folds a value into a checksum: numbers by their value, texts by their length.
uint64_t fold(uint64_t sum, double number) {
    // Rounding to hundredths hides tiny floating-point differences between the engines' sums.
    // Multiplying by 31 makes order count: folding 12.34 and then 2 from zero gives 1234, then
    // 1234 * 31 + 200 = 38454, while the reverse order gives 7434. Overflow wraps in the unsigned
    // sum.
    return sum * 31 + static_cast<uint64_t>(std::llround(number * 100));
}

// Maps an engine value to the number sqliteRun would fold for the same column: Null as 0 and a
// text as its length. The generated texts are plain ASCII, so SQLite's byte count equals the
// character count.
double numberOfValue(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Null:
            return 0;
        case Value::Kind::Byte:
            return v.asByte();
        case Value::Kind::Integer:
            return v.asInteger();
        case Value::Kind::Long:
            return v.asLong();
        case Value::Kind::Double:
            return v.asDouble();
        case Value::Kind::Single:
            return v.asSingle();
        case Value::Kind::Currency:
            // The scaled integer holds ten-thousandths, so 123400 becomes 12.34.
            return static_cast<double>(v.asCurrency().scaled) / 1e4;
        case Value::Kind::Text:
            return static_cast<double>(v.asText().size());
        default:
            return 1;
    }
}

// Takes a copy because it sorts. An even count averages the two middle values: 1, 2, 4, 9 gives 3.
// The list must not be empty, which main ensures by running each query at least once.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---- our engine ----

void tabrookLoad(const std::string& path, int64_t rows) {
    // CreateDatabase refuses an existing file with 3204. Removing a path that does not exist is no
    // error.
    std::filesystem::remove(path);
    Database db = DBEngine::instance().CreateDatabase(path);
    db.Execute(
        "CREATE TABLE Big (ID LONG CONSTRAINT PrimaryKey PRIMARY KEY, Grp LONG, K LONG, "
        "Score LONG, Qty SHORT, Amount DOUBLE, Name TEXT(20))");
    db.Execute(
        "CREATE TABLE Dim (K LONG CONSTRAINT PrimaryKey PRIMARY KEY, Label TEXT(20), Weight "
        "SHORT)");
    Workspace ws = DBEngine::instance().Workspaces(0);
    // One transaction spans the rows of both tables, as BEGIN and COMMIT do in sqliteLoad.
    ws.BeginTrans();
    {
        Recordset rs = db.OpenRecordset("Big", dbOpenTable);
        std::vector<Field> f;
        // The field handles are fetched once and reused for each new record, which avoids a lookup
        // per row. Their positions follow the column order in CREATE TABLE, so f[3] is Score;
        // reordering the columns means reordering the SetValue calls.
        for (int i = 0; i < rs.Fields().Count(); ++i) f.push_back(rs.Fields()[i]);
        for (int64_t n = 0; n < rows; ++n) {
            const BigRow r = bigRow(n);
            // AddNew opens the copy buffer that SetValue writes to, and Update stores it. SetValue
            // outside that pair raises 3020.
            rs.AddNew();
            f[0].SetValue(Value::longInt(r.id));
            f[1].SetValue(Value::longInt(r.grp));
            f[2].SetValue(Value::longInt(r.k));
            f[3].SetValue(Value::longInt(r.score));
            f[4].SetValue(Value::integer(r.qty));
            f[5].SetValue(Value::dbl(r.amount));
            f[6].SetValue(Value::text(r.name));
            rs.Update();
        }
        Recordset dim = db.OpenRecordset("Dim", dbOpenTable);
        std::vector<Field> d;
        for (int i = 0; i < dim.Fields().Count(); ++i) d.push_back(dim.Fields()[i]);
        // Keys start at 1 to match the range bigRow gives k. The weight hashes the key itself,
        // giving 0 to 99, and sqliteLoad repeats the same formula.
        for (int64_t k = 1; k <= kDimRows; ++k) {
            dim.AddNew();
            d[0].SetValue(Value::longInt(static_cast<int32_t>(k)));
            d[1].SetValue(Value::text("label" + std::to_string(k)));
            d[2].SetValue(
                Value::integer(static_cast<int16_t>(mix(static_cast<uint64_t>(k)) % 100)));
            dim.Update();
        }
    }
    ws.CommitTrans();
    // The index is built over the finished rows, after the commit; sqliteLoad does it at the same
    // point so that the load times compare like with like.
    db.Execute("CREATE INDEX ByScore ON Big (Score)");
    db.Close();
}

// Opens the file for writing because the UPDATE changes it. Opening and closing lie outside the
// measured time, as in sqliteRun.
double tabrookRun(const std::string& path, const Query& q, uint64_t& checksum) {
    Database db = DBEngine::instance().OpenDatabase(path, true, false);
    const auto start = std::chrono::steady_clock::now();
    if (q.action) {
        db.Execute(q.jet);
        // An action has no rows to read, so the affected count stands in for them and the
        // comparison covers that count alone.
        checksum = fold(checksum, static_cast<double>(db.RecordsAffected()));
    } else {
        Recordset rs = db.OpenRecordset(q.jet, dbOpenSnapshot);
        std::vector<Field> f;
        for (int i = 0; i < rs.Fields().Count(); ++i) f.push_back(rs.Fields()[i]);
        for (; !rs.Eof(); rs.MoveNext()) {
            // Reading the values is part of the measured time, so a query is charged for
            // delivering its rows as well as for finding them.
            for (Field& field : f) checksum = fold(checksum, numberOfValue(field.GetValue()));
        }
    }
    const double seconds = secondsSince(start);
    db.Close();
    return seconds;
}

// ---- SQLite ----

void check(int rc, sqlite3* db, const std::string& what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error("sqlite: " + std::string(sqlite3_errmsg(db)) + " in " + what);
}

void sqliteExec(sqlite3* db, const std::string& sql) {
    check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, sql);
}

void sqliteLoad(const std::string& path, int64_t rows) {
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    check(sqlite3_open(path.c_str(), &db), db, path);
    sqliteExec(db,
               "CREATE TABLE Big (ID INTEGER PRIMARY KEY, Grp INTEGER, K INTEGER, Score INTEGER, "
               "Qty INTEGER, Amount REAL, Name TEXT)");
    sqliteExec(db, "CREATE TABLE Dim (K INTEGER PRIMARY KEY, Label TEXT, Weight INTEGER)");
    // Without an explicit transaction SQLite would commit after each INSERT.
    sqliteExec(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO Big VALUES (?, ?, ?, ?, ?, ?, ?)", -1, &st, nullptr),
          db, "insert");
    for (int64_t n = 0; n < rows; ++n) {
        const BigRow r = bigRow(n);
        sqlite3_bind_int(st, 1, r.id);
        sqlite3_bind_int(st, 2, r.grp);
        sqlite3_bind_int(st, 3, r.k);
        sqlite3_bind_int(st, 4, r.score);
        sqlite3_bind_int(st, 5, r.qty);
        sqlite3_bind_double(st, 6, r.amount);
        // SQLITE_TRANSIENT makes SQLite copy the text at once, since r goes out of scope at the
        // end of the pass.
        sqlite3_bind_text(st, 7, r.name.c_str(), static_cast<int>(r.name.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(st), db, "insert");
        // A stepped statement must be reset before its parameters can be bound again.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_prepare_v2(db, "INSERT INTO Dim VALUES (?, ?, ?)", -1, &st, nullptr), db,
          "insert");
    for (int64_t k = 1; k <= kDimRows; ++k) {
        const std::string label = "label" + std::to_string(k);
        sqlite3_bind_int64(st, 1, k);
        sqlite3_bind_text(st, 2, label.c_str(), static_cast<int>(label.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 3, static_cast<int>(mix(static_cast<uint64_t>(k)) % 100));
        check(sqlite3_step(st), db, "insert");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqliteExec(db, "COMMIT");
    sqliteExec(db, "CREATE INDEX ByScore ON Big (Score)");
    sqlite3_close(db);
}

double sqliteRun(const std::string& path, const Query& q, uint64_t& checksum) {
    sqlite3* db = nullptr;
    check(sqlite3_open(path.c_str(), &db), db, path);
    const auto start = std::chrono::steady_clock::now();
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, q.sqlite.c_str(), -1, &st, nullptr), db, q.sqlite);
    int rc;
    // An UPDATE does its work in the first step and returns SQLITE_DONE, so the loop body never
    // runs for it.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            // The type is asked for before the value is read, because a converting read can leave
            // the reported type undefined.
            const int type = sqlite3_column_type(st, i);
            checksum = fold(checksum, type == SQLITE_TEXT   ? sqlite3_column_bytes(st, i)
                                      : type == SQLITE_NULL ? 0
                                                            : sqlite3_column_double(st, i));
        }
    }
    // The loop ends on any code but SQLITE_ROW; this tells a normal end from a failure partway
    // through.
    check(rc, db, q.sqlite);
    sqlite3_finalize(st);
    if (q.action) checksum = fold(checksum, static_cast<double>(sqlite3_changes(db)));
    const double seconds = secondsSince(start);
    sqlite3_close(db);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    int64_t rows = 1000000;
    std::string dir = std::filesystem::temp_directory_path() / "tabrook-sql-bench";
    bool reuse = false;
    std::string only;  // run only the queries whose description contains this
    int repeat = 1;    // runs of each query on each engine, in turn; the medians are shown
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last fails its i + 1 < argc test and falls
        // through to the usage text with exit code 2.
        if (arg == "--rows" && i + 1 < argc)
            rows = std::stoll(argv[++i]);
        else if (arg == "--dir" && i + 1 < argc)
            dir = argv[++i];
        else if (arg == "--reuse")
            reuse = true;
        else if (arg == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (arg == "--repeat" && i + 1 < argc)
            repeat = std::max(1, std::stoi(argv[++i]));
        else {
            std::cerr << "usage: tabrook-sql-bench [--rows N] [--dir DIR] [--reuse] [--only TEXT] "
                         "[--repeat N]\n"
                         "  --reuse: keep the databases a previous run loaded (same N)\n"
                         "  --only: run only the queries whose description contains TEXT\n"
                         "  --repeat: run each query N times on each engine, in turn, and show the "
                         "medians\n";
            return 2;
        }
    }
    std::filesystem::create_directories(dir);
    const std::string mdb = dir + "/sql.mdb", lite = dir + "/sql.sqlite";
    try {
        // Both files must exist to be reused; if either is missing, both are loaded again. The
        // UPDATE really changes the files, so a reused pair keeps the amounts raised by earlier
        // runs.
        if (!reuse || !std::filesystem::exists(mdb) || !std::filesystem::exists(lite)) {
            auto start = std::chrono::steady_clock::now();
            tabrookLoad(mdb, rows);
            std::cout << "load tabrook: " << secondsSince(start) << " s\n";
            start = std::chrono::steady_clock::now();
            sqliteLoad(lite, rows);
            std::cout << "load sqlite: " << secondsSince(start) << " s\n";
        }
        std::cout << std::left << std::setw(36) << "query" << std::right << std::setw(12)
                  << "tabrook s" << std::setw(12) << "sqlite s" << std::setw(10) << "ratio"
                  << "\n";
        for (const Query& q : queries()) {
            if (!only.empty() && std::string(q.what).find(only) == std::string::npos) continue;
            std::vector<double> a, b;
            bool agree = true;
            // The engines alternate, so a slow spell on the machine tends to touch both. With
            // --repeat 3 the order is ours, SQLite, ours, SQLite, ours, SQLite.
            for (int run = 0; run < repeat; ++run) {
                uint64_t ours = 0, theirs = 0;
                a.push_back(tabrookRun(mdb, q, ours));
                b.push_back(sqliteRun(lite, q, theirs));
                // Once one run disagrees, the flag stays false for the rest of this query.
                agree = agree && ours == theirs;
            }
            const double ta = median(a), tb = median(b);
            // setw holds for a single output, so each column sets its own. The ratio is our time
            // over SQLite's: 0.5 s against 0.25 s prints 2.00, and a value below 1 means ours was
            // faster.
            std::cout << std::left << std::setw(36) << q.what << std::right << std::fixed
                      << std::setprecision(4) << std::setw(12) << ta << std::setw(12) << tb
                      << std::setprecision(2) << std::setw(10) << ta / tb
                      << (agree ? "" : "   (checksums differ)") << "\n";
        }
    } catch (const EngineError& e) {
        std::cerr << "error " << e.number << ": " << e.text << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// Differential test against SQLite: the same generated rows in a new database of ours and in an
// SQLite database, then a few hundred generated queries in the subset both dialects share, each
// written in both dialects, whose results must be equal (as sorted lists unless ordered).
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/dao/dao.h"
#include "engine/value/engine_error.h"
#include "tests/sql_vs_sqlite/sqlite_compare.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

using testing::numberText;
using testing::ResultRow;
using testing::SqliteDb;

// Builds random queries as pairs of texts, one per dialect, and checks that both engines answer
// them alike. One seeded Generator first supplies the values that loadRows inserts into both
// databases, then the queries, so rows and queries depend on a single stream of draws. next()
// picks a query shape and fills it with the fragments of projection(), predicate() and the literal
// helpers; each fragment carries both spellings side by side. The test runs the pair, and passes
// the same digit count for both sides so that numbers are rendered alike before the texts are
// compared.
constexpr int kDigits = 9;

// One query written in both dialects.
struct Query {
    // Also holds fragments such as a literal, a condition or a select list, so both texts must
    // come from the same draws.
    std::string jet, sqlite;
    // Set only where the ORDER BY settles the place of every row; otherwise row order must not
    // count as a difference.
    bool ordered = false;
};

// Words keep one spelling each, so groups and DISTINCT show the same text in both engines.
const char* const kWords[] = {"apple",    "Banana", "cherry", "Date",  "elder",     "Fig", "grape",
                              "Honeydew", "kiwi",   "Lemon",  "mango", "Nectarine", ""};

// Every random choice goes through pick(), so a seed repeats its sequence. The standard leaves the
// algorithm of uniform_int_distribution open, so another standard library may give other rows and
// queries for the same seed.
class Generator {
  public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    // Both ends are included, so an index into an array needs its size minus one as the high end.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    bool chance(int percent) { return pick(1, 100) <= percent; }

    // A literal of a column's kind.
    std::string numberLiteral(char column) {
        switch (column) {
            case 'A':
                return std::to_string(pick(-50, 50));
            case 'B':
                return std::to_string(pick(-1000, 1000));
            case 'G':
                return std::to_string(pick(0, 9));
            default:
                // Quarters from -100 to 100, such as 37 / 4 = 9.25. They are exact in binary, so
                // sums and comparisons of C bring no rounding differences.
                return numberText(pick(-400, 400) / 4.0, kDigits);
        }
    }
    // The words hold letters only, so callers can put them between quotes without escaping.
    std::string word() { return kWords[pick(0, 11)]; }

    // A day from 1990 to 2010 as a literal of each dialect: #m/d/yyyy# and 'yyyy-mm-dd'.
    Query dateLiteral() {
        // Stopping at day 28 keeps each drawn date valid in every month, February included.
        const int year = pick(1990, 2010), month = pick(1, 12), day = pick(1, 28);
        char jet[32], lite[32];
        std::snprintf(jet, sizeof jet, "#%d/%d/%d#", month, day, year);
        // SQLite keeps D as text, so the zero padding is what makes text order equal date order:
        // '1999-12-28' sorts before '2000-01-05'.
        std::snprintf(lite, sizeof lite, "'%04d-%02d-%02d'", year, month, day);
        return {jet, lite};
    }

    // Draws a condition as a tree: above depth 0, 45 percent of the calls join or negate smaller
    // conditions, the rest give a single comparison. Depth 2 therefore yields at most four
    // comparisons.
    Query predicate(int depth) {
        if (depth > 0 && chance(45)) {
            const Query a = predicate(depth - 1), b = predicate(depth - 1);
            const int kind = pick(0, 2);
            // The brackets make Not cover the whole operand, also when that is itself an And or
            // Or. Only a is used here, though b has been drawn too.
            if (kind == 2) return {"Not (" + a.jet + ")", "NOT (" + a.sqlite + ")"};
            const char* op = kind == 0 ? " And " : " Or ";
            return {"(" + a.jet + ")" + op + "(" + b.jet + ")",
                    "(" + a.sqlite + ")" + op + "(" + b.sqlite + ")"};
        }
        static const char* const kCompare[] = {"=", "<>", "<", "<=", ">", ">="};
        // The numeric column for the cases that compare one; the others name their columns
        // themselves.
        const char column = "ABCG"[pick(0, 3)];
        const std::string c(1, column);
        switch (pick(0, 10)) {
            case 0: {
                // The upper end is low plus 0 to 600, so the range is never reversed; at 0 it
                // holds a single value.
                const int low = pick(-500, 200);
                const std::string range = " Between " + std::to_string(low) + " And " +
                                          std::to_string(low + pick(0, 600));
                return {c + range, c + range};
            }
            case 1: {
                const std::string list = " In (" + numberLiteral(column) + ", " +
                                         numberLiteral(column) + ", " + numberLiteral(column) + ")";
                return {c + list, c + list};
            }
            case 2:
                return {c + " Is Null", c + " IS NULL"};
            case 3:
                return {"S Is Not Null", "S IS NOT NULL"};
            case 4: {
                // A prefix of one to three letters, with each dialect's own wildcard: "Ban"
                // becomes 'Ban*' and 'Ban%'.
                const std::string w = word().substr(0, static_cast<size_t>(pick(1, 3)));
                return {"S Like '" + w + "*'", "S LIKE '" + w + "%'"};
            }
            case 5: {
                const std::string op = kCompare[pick(0, 5)];
                // The order of S must ignore case on both sides, which for SQLite comes from the
                // NOCASE collation that loadRows declares.
                const std::string w = word();
                return {"S " + op + " '" + w + "'", "S " + op + " '" + w + "'"};
            }
            case 6: {
                // The remainder takes the sign of B, so -8 gives -1 and a negative B can match
                // only k = 0.
                const std::string k = std::to_string(pick(0, 6));
                return {"B Mod 7 = " + k, "B % 7 = " + k};
            }
            case 7: {
                const std::string k = std::to_string(pick(-500, 500));
                return {"A + B > " + k, "A + B > " + k};
            }
            case 8: {
                const std::string op = kCompare[pick(0, 5)];
                const Query d = dateLiteral();
                return {"D " + op + " " + d.jet, "D " + op + " " + d.sqlite};
            }
            // Draws 9 and 10 both land here, making a plain comparison twice as likely as each
            // other case.
            default: {
                const std::string op = kCompare[pick(0, 5)];
                const std::string v = numberLiteral(column);
                return {c + " " + op + " " + v, c + " " + op + " " + v};
            }
        }
    }

    Query projection() {
        // Each pair must agree for Null and negative values too. The & operator reads Null as an
        // empty string, while || yields Null, hence ifnull. strftime's %w counts Sunday as 0 and
        // Weekday as 1, hence the + 1. SQLite's D is already yyyy-mm-dd text, so it stands for the
        // formatted date as it is.
        static const std::pair<const char*, const char*> kItems[] = {
            {"A", "A"},
            {"B", "B"},
            {"C", "C"},
            {"S", "S"},
            {"A + B", "A + B"},
            {"B - A * 3", "B - A * 3"},
            {"C * 2 + A", "C * 2 + A"},
            {"B \\ 7", "B / 7"},
            {"B Mod 9", "B % 9"},
            {"C / 4", "C / 4.0"},
            {"Abs(A)", "abs(A)"},
            {"Len(S)", "length(S)"},
            {"UCase(S)", "upper(S)"},
            {"LCase(S)", "lower(S)"},
            {"InStr(S, 'an')", "instr(lower(S), 'an')"},
            {"Left(S, 2)", "substr(S, 1, 2)"},
            {"Right(S, 2)", "substr(S, -2)"},
            {"Mid(S, 2, 3)", "substr(S, 2, 3)"},
            {"Mid(S, 3)", "substr(S, 3)"},
            {"Trim(' ' & S & ' ')", "trim(' ' || ifnull(S, '') || ' ')"},
            {"Year(D)", "CAST(strftime('%Y', D) AS INTEGER)"},
            {"Month(D)", "CAST(strftime('%m', D) AS INTEGER)"},
            {"Day(D)", "CAST(strftime('%d', D) AS INTEGER)"},
            {"Weekday(D)", "CAST(strftime('%w', D) AS INTEGER) + 1"},
            {"DatePart('y', D)", "CAST(strftime('%j', D) AS INTEGER)"},
            {"DateDiff('d', D, #1/1/2000#)",
             "CAST(julianday('2000-01-01') - julianday(D) AS INTEGER)"},
            {"Format(DateAdd('d', 10, D), 'yyyy-mm-dd')", "date(D, '+10 days')"},
            {"Format(D, 'yyyy-mm-dd')", "D"},
            {"Format(C, '0.00')", "CASE WHEN C IS NULL THEN NULL ELSE printf('%.2f', C) END"},
            {"B & ''", "ifnull(CAST(B AS TEXT), '')"},
            {"IIf(A > 0, A, -A)", "CASE WHEN A > 0 THEN A ELSE -A END"},
            {"IIf(S Is Null, 'none', S)", "CASE WHEN S IS NULL THEN 'none' ELSE S END"},
            {"S & '!'", "ifnull(S, '') || '!'"},
            {"-B", "-B"},
        };
        const int count = pick(1, 4);
        Query q;
        for (int i = 0; i < count; ++i) {
            // The size comes from the table, so a new pair takes part without other changes. The
            // same item may be drawn twice in one list.
            const auto& item = kItems[pick(0, static_cast<int>(std::size(kItems)) - 1)];
            q.jet += std::string(i ? ", " : "") + item.first;
            q.sqlite += std::string(i ? ", " : "") + item.second;
        }
        return q;
    }

    // Eight equally likely draws for seven shapes; the filter takes two of them.
    Query next() {
        switch (pick(0, 7)) {
            case 0:
            case 1: {  // a filter, maybe ordered
                const Query p = projection(), w = predicate(2);
                Query q{"SELECT ID, " + p.jet + " FROM T WHERE " + w.jet,
                        "SELECT ID, " + p.sqlite + " FROM T WHERE " + w.sqlite};
                if (chance(50)) {
                    const std::string key =
                        std::string(1, "ABCSGD"[pick(0, 5)]) + (chance(50) ? " DESC" : "");
                    // ID is unique, so adding it leaves no ties. Without it, rows with equal keys
                    // could come in a different order from each engine.
                    q.jet += " ORDER BY " + key + ", ID";
                    q.sqlite += " ORDER BY " + key + ", ID";
                    q.ordered = true;
                    // Limited only when ordered, as otherwise each engine could rightly return
                    // different rows. The missing ties matter here too: TOP would also return rows
                    // tied with the last one, LIMIT would not.
                    if (chance(40)) {
                        const std::string n = std::to_string(pick(1, 30));
                        // Replaces the six letters of SELECT, so "SELECT ID" becomes "SELECT TOP
                        // 12 ID". The text must therefore start with that word.
                        q.jet.replace(0, 6, "SELECT TOP " + n);
                        q.sqlite += " LIMIT " + n;
                    }
                }
                return q;
            }
            case 2: {  // grouping
                const Query w = predicate(1);
                std::string having;
                // The 240 rows spread over ten G values give about 24 a group before the filter,
                // so these limits keep some groups and drop others.
                if (chance(40)) having = " HAVING Count(*) > " + std::to_string(pick(5, 25));
                const bool byText = chance(30);
                const std::string key = byText ? "S" : "G";
                return {"SELECT " + key +
                            ", Count(*), Count(A), Sum(B), Min(C), Max(C), Min(S), Avg(A), "
                            "Format(Max(D), 'yyyy-mm-dd') "
                            "FROM T WHERE " +
                            w.jet + " GROUP BY " + key + having,
                        "SELECT " + key +
                            ", count(*), count(A), sum(B), min(C), max(C), min(S), avg(A), max(D) "
                            "FROM T WHERE " +
                            w.sqlite + " GROUP BY " + key + having};
            }
            // Without GROUP BY there is one result row even if the filter matches nothing: the
            // counts are 0 and the other totals Null.
            case 3: {  // totals over the whole table
                const Query w = predicate(2);
                return {
                    "SELECT Count(*), Sum(A), Sum(C), Max(B), Min(S), Max(S) FROM T WHERE " + w.jet,
                    "SELECT count(*), sum(A), sum(C), max(B), min(S), max(S) FROM T WHERE " +
                        w.sqlite};
            }
            case 4: {
                const std::string c = std::string(1, "AGS"[pick(0, 2)]);
                const Query w = predicate(1);
                return {"SELECT DISTINCT " + c + " FROM T WHERE " + w.jet,
                        "SELECT DISTINCT " + c + " FROM T WHERE " + w.sqlite};
            }
            case 5: {  // inner join
                // The condition names its columns without a table, which works because U has no A,
                // B, C, G, S or D.
                const Query w = predicate(1);
                const std::string v = std::to_string(pick(-20, 20));
                return {
                    "SELECT T.ID, U.ID, U.V, U.W, T.S FROM T INNER JOIN U ON T.ID = U.TID WHERE (" +
                        w.jet + ") Or U.V > " + v,
                    "SELECT T.ID, U.ID, U.V, U.W, T.S FROM T INNER JOIN U ON T.ID = U.TID WHERE (" +
                        w.sqlite + ") OR U.V > " + v};
            }
            case 6: {  // left join
                const std::string g = std::to_string(pick(0, 9));
                // The filter is on T only, so T rows without a partner stay in the result with a
                // Null V.
                return {"SELECT T.ID, U.V FROM T LEFT JOIN U ON T.ID = U.TID WHERE T.G = " + g,
                        "SELECT T.ID, U.V FROM T LEFT JOIN U ON T.ID = U.TID WHERE T.G = " + g};
            }
            default: {  // a sub-query
                const std::string v = std::to_string(pick(-20, 20));
                const bool exists = chance(50);
                if (exists)
                    return {
                        "SELECT ID, S FROM T WHERE Exists (SELECT * FROM U WHERE U.TID = T.ID And "
                        "U.V > " +
                            v + ")",
                        "SELECT ID, S FROM T WHERE EXISTS (SELECT * FROM U WHERE U.TID = T.ID AND "
                        "U.V > " +
                            v + ")"};
                // V < v is not true for a Null V, so the list searched by In holds no Nulls.
                return {"SELECT ID, A FROM T WHERE A In (SELECT V FROM U WHERE V < " + v + ")",
                        "SELECT ID, A FROM T WHERE A IN (SELECT V FROM U WHERE V < " + v + ")"};
            }
        }
    }

  private:
    // Adding or removing a draw anywhere shifts all later ones, and so changes the rows and
    // queries that follow.
    std::mt19937 rng_;
};

// The same generated rows in both databases.
void loadRows(Database& db, SqliteDb& lite, Generator& gen) {
    db.Execute(
        "CREATE TABLE T (ID LONG CONSTRAINT PrimaryKey PRIMARY KEY, A SHORT, B LONG, C DOUBLE, "
        "S TEXT(12), G SHORT, D DATETIME)");
    db.Execute(
        "CREATE TABLE U (ID LONG CONSTRAINT PrimaryKey PRIMARY KEY, TID LONG, V SHORT, W "
        "TEXT(10))");
    db.Execute("CREATE INDEX ByTid ON U (TID)");
    // NOCASE makes comparing, grouping and sorting of S ignore case, and D is text because the
    // dates are written as yyyy-mm-dd.
    lite.exec(
        "CREATE TABLE T (ID INTEGER PRIMARY KEY, A INTEGER, B INTEGER, C REAL, "
        "S TEXT COLLATE NOCASE, G INTEGER, D TEXT)");
    lite.exec(
        "CREATE TABLE U (ID INTEGER PRIMARY KEY, TID INTEGER, V INTEGER, W TEXT COLLATE NOCASE)");
    // Callers pass text with its quotes already on, so the replacement is the bare keyword Null
    // and not a string.
    auto nullable = [&](const std::string& v, int nullPercent) {
        return gen.chance(nullPercent) ? std::string("Null") : v;
    };
    DBEngine::instance().Workspaces(0).BeginTrans();
    lite.exec("BEGIN");
    for (int id = 1; id <= 240; ++id) {
        // Built once and inserted into both databases, since these literals read the same in both
        // dialects; only the date needs two spellings. G is never Null.
        const std::string values =
            std::to_string(id) + ", " + nullable(gen.numberLiteral('A'), 12) + ", " +
            nullable(gen.numberLiteral('B'), 10) + ", " + nullable(gen.numberLiteral('C'), 10) +
            ", " + nullable("'" + gen.word() + "'", 10) + ", " + gen.numberLiteral('G');
        const Query day = gen.chance(10) ? Query{"Null", "Null"} : gen.dateLiteral();
        db.Execute("INSERT INTO T (ID, A, B, C, S, G, D) VALUES (" + values + ", " + day.jet + ")");
        lite.exec("INSERT INTO T (ID, A, B, C, S, G, D) VALUES (" + values + ", " + day.sqlite +
                  ")");
    }
    for (int id = 1; id <= 150; ++id) {
        // TID runs to 260 while T ends at ID 240, so some U rows have no parent, and T rows that
        // no TID hits test the left join.
        const std::string values = std::to_string(id) + ", " + std::to_string(gen.pick(1, 260)) +
                                   ", " + nullable(std::to_string(gen.pick(-30, 30)), 10) + ", " +
                                   nullable("'" + gen.word() + "'", 10);
        db.Execute("INSERT INTO U (ID, TID, V, W) VALUES (" + values + ")");
        lite.exec("INSERT INTO U (ID, TID, V, W) VALUES (" + values + ")");
    }
    DBEngine::instance().Workspaces(0).CommitTrans();
    lite.exec("COMMIT");
}

TEST(SqlDifferential, GeneratedQueriesGiveSqlitesRows) {
    testing::TempDir dir;
    Database db = DBEngine::instance().CreateDatabase(dir.file("differential.mdb"));
    SqliteDb lite;
    Generator gen(20261222);
    // Must come before the first next(), both for the tables and because it uses up the first part
    // of the stream.
    loadRows(db, lite, gen);
    int compared = 0;
    for (int i = 0; i < 400; ++i) {
        const Query q = gen.next();
        // A failure then shows both texts, enough to run the query by hand.
        SCOPED_TRACE("jet: " + q.jet + "\nsqlite: " + q.sqlite);
        const std::vector<ResultRow> theirs = lite.rows(q.sqlite, kDigits);
        try {
            EXPECT_EQ(testing::rowsText(testing::ourRows(db, q.jet, kDigits), q.ordered),
                      testing::rowsText(theirs, q.ordered));
        } catch (const EngineError& e) {
            // Reported for this query only, so the loop goes on and one run shows all failing
            // queries.
            ADD_FAILURE() << "error " << e.number << ": " << e.text;
        }
        // Adds 1 when SQLite returned at least one row, whether or not our side agreed.
        compared += !theirs.empty();
    }
    EXPECT_GT(compared, 200);  // most queries return rows, so the comparison says something
    db.Close();
}

}  // namespace
}  // namespace tabrook

// The same generated rows in a Jet file and in SQLite, and a few hundred generated queries in the
// part of SQL both dialects share (translated where the spelling differs: Like patterns, TOP,
// string concatenation): both give the same rows.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "engine/dao/dao.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

// Builds random queries as pairs, one spelling for each engine, and runs them over equal tables in
// a Jet file and an in-memory SQLite database. QueryGenerator composes the pairs from shared
// predicates, SqliteDifferential fills the tables and reads the rows, and both sides turn values
// into the same text before comparison. Fixed seeds make the data and queries repeat from run to
// run. The generator names the fixture's columns and draws constants from the same ranges as its
// data, so the two must change together. These words are all lower case, so rules on letter case
// cannot make the engines differ.
const char* const kWords[] = {"ash", "ask", "bay", "bee", "cod", "cow", "dew", "dot", "elk", "eel"};

// Nine significant digits hide differences in the last bits of a Sum or Avg and print a whole
// number alike whether it is stored as integer or double: 5 and 5.0 both give "5". Values next to
// zero, negative zero included, become "0".
std::string normalised(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.9g", std::abs(v) < 1e-12 ? 0.0 : v);
    return buffer;
}

// Text gets a leading quote so that the word NULL or the digit 5 as text cannot pass for a Null or
// a number; sqliteRows marks text the same way.
std::string cellOf(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Null:
            return "NULL";
        case Value::Kind::Text:
            return "'" + v.asText();
        case Value::Kind::Boolean:
            return normalised(v.asBoolean() ? -1 : 0);
        case Value::Kind::Byte:
            return normalised(v.asByte());
        case Value::Kind::Integer:
            return normalised(v.asInteger());
        case Value::Kind::Long:
            return normalised(v.asLong());
        case Value::Kind::Single:
            return normalised(v.asSingle());
        case Value::Kind::Double:
            return normalised(v.asDouble());
        case Value::Kind::Currency:
            // Currency is held as an integer scaled by 10000: 12500 gives 1.25.
            return normalised(double(v.asCurrency().scaled) / 10000.0);
        default:
            // sqliteRows never writes a bare question mark, so a kind not handled here shows up as
            // a difference.
            return "?";
    }
}

// One query in both spellings.
struct Query {
    std::string jet, sqlite;
    // True when the order of the rows is part of the result; otherwise the test sorts both sides.
    bool ordered = false;
};

class QueryGenerator {
  public:
    // All draws come from this one sequence, so adding or removing a draw anywhere changes the
    // queries that follow.
    explicit QueryGenerator(unsigned seed) : random_(seed) {}

    Query next() {
        // Each of the ten shapes is equally likely. The default takes the value 9, so a new shape
        // needs a larger pick as well as a case.
        switch (pick(10)) {
            case 0:
                return filtered();
            case 1:
                return grouped();
            case 2:
                return joined(false);
            case 3:
                return joined(true);
            case 4:
                return distinct();
            case 5:
                return inSubquery();
            case 6:
                return top();
            case 7:
                return unindexedJoin();
            case 8:
                return textJoin();
            default:
                return exists();
        }
    }

  private:
    // Gives 0 to n - 1; n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    std::string number(int n) { return std::to_string(pick(n)); }

    // A predicate over table A (alias a), in both spellings.
    std::pair<std::string, std::string> predicate(int depth = 0) {
        // Nesting stops at depth 2, so a predicate has at most four simple conditions. Every draw
        // is made once and used for both spellings, which keeps the two queries equal in meaning.
        if (depth < 2 && pick(3) == 0) {
            auto [l1, l2] = predicate(depth + 1);
            auto [r1, r2] = predicate(depth + 1);
            const bool both = pick(2) == 0;
            // The parentheses keep an OR together when a caller puts NOT before the predicate or
            // adds AND after it.
            return {"(" + l1 + (both ? " AND " : " OR ") + r1 + ")",
                    "(" + l2 + (both ? " AND " : " OR ") + r2 + ")"};
        }
        if (depth < 2 && pick(8) == 0) {
            auto [p1, p2] = predicate(depth + 1);
            // No parentheses are needed: in both dialects NOT binds looser than a comparison and
            // tighter than AND.
            return {"NOT " + p1, "NOT " + p2};
        }
        static const char* const ops[] = {"=", "<>", "<", "<=", ">", ">="};
        const std::string op = ops[pick(6)];
        switch (pick(7)) {
            case 0:
                return same("a.k " + op + " " + number(100));
            case 1:
                return same("a.g " + op + " " + number(10));
            case 2:
                // Quarter steps from -5 to 4.75, the same values SetUp stores. Quarters are exact
                // in binary, so equality can match in both engines.
                return same("a.x " + op + " " + std::to_string(pick(40) * 0.25 - 5));
            case 3: {
                const std::string w = kWords[pick(10)];
                return same("a.s " + op + " '" + w + "'");
            }
            case 4: {
                // One or two letters of a word: "cod" cut to two gives 'co*' for Jet and 'co%' for
                // SQLite, and both find cod and cow.
                const std::string prefix = std::string(kWords[pick(10)]).substr(0, 1 + pick(2));
                return {"a.s Like '" + prefix + "*'", "a.s LIKE '" + prefix + "%'"};
            }
            case 5:
                return same(std::string("a.x Is ") + (pick(2) ? "Not " : "") + "Null");
            default: {
                // The upper bound is low plus 0 to 39, so the range is never reversed.
                const int low = pick(60);
                return same("a.k BETWEEN " + std::to_string(low) + " AND " +
                            std::to_string(low + pick(40)));
            }
        }
    }

    static std::pair<std::string, std::string> same(const std::string& s) { return {s, s}; }

    std::pair<std::string, std::string> expression() {
        switch (pick(6)) {
            case 0:
                return same("a.k + a.g");
            case 1:
                return same("a.k * 2 - a.g");
            case 2:
                return same("a.x * 2");
            case 3:
                // k is never negative, so the sign of a remainder cannot set the two operators
                // apart.
                return {"a.k Mod 7", "a.k % 7"};
            case 4:
                // Jet's & takes Null as empty text while || gives Null. They agree here because
                // SetUp never stores Null in t or g.
                return {"a.t & '-' & a.g", "a.t || '-' || a.g"};
            default:
                return same("a.s");
        }
    }

    Query filtered() {
        auto [p1, p2] = predicate();
        auto [e1, e2] = expression();
        return {"SELECT a.id, " + e1 + " FROM A AS a WHERE " + p1,
                "SELECT a.id, " + e2 + " FROM A AS a WHERE " + p2};
    }

    Query grouped() {
        auto [p1, p2] = predicate();
        // Half of the queries keep only groups with more than 0 to 4 rows.
        const std::string having = pick(2) ? " HAVING Count(*) > " + number(5) : "";
        // x holds Nulls, so Count(a.x) can be less than Count(*), and Min(a.x) has to pass over
        // them.
        const std::string cols =
            "a.g, Count(*), Count(a.x), Sum(a.k), Min(a.x), Max(a.s), Avg(a.k)";
        return {"SELECT " + cols + " FROM A AS a WHERE " + p1 + " GROUP BY a.g" + having,
                "SELECT " + cols + " FROM A AS a WHERE " + p2 + " GROUP BY a.g" + having};
    }

    Query joined(bool left) {
        auto [p1, p2] = predicate();
        const std::string join = left ? " LEFT JOIN " : " INNER JOIN ";
        // The predicate reads only a, so it does not remove the rows a left join adds with Null
        // for b.id and b.v.
        const std::string select =
            "SELECT a.id, b.id, b.v FROM A AS a" + join + "B AS b ON a.id = b.aid WHERE ";
        return {select + p1, select + p2};
    }

    // Joins on fields without an index (a hash join), numbers and text.
    Query unindexedJoin() {
        auto [p1, p2] = predicate();
        const std::string join = pick(2) ? " LEFT JOIN " : " INNER JOIN ";
        // k ends at 99 but v at 119, so some rows of B have no partner; several rows of A may
        // share one k, so others have many.
        const std::string select =
            "SELECT a.id, b.id FROM A AS a" + join + "B AS b ON b.v = a.k WHERE ";
        return {select + p1, select + p2};
    }

    Query textJoin() {
        auto [p1, p2] = predicate();
        // A joined to itself on words. A Null in s matches nothing, and c.id < 40 keeps the result
        // small, since each word occurs in many rows.
        const std::string select =
            "SELECT a.id, c.id, c.t FROM A AS a, A AS c WHERE a.s = c.t AND c.id < 40 AND ";
        return {select + p1, select + p2};
    }

    Query distinct() {
        // Rows with the same g and a Null s count as duplicates of one another, so they must fold
        // into one row.
        auto [p1, p2] = predicate();
        return {"SELECT DISTINCT a.g, a.s FROM A AS a WHERE " + p1,
                "SELECT DISTINCT a.g, a.s FROM A AS a WHERE " + p2};
    }

    Query inSubquery() {
        auto [p1, p2] = predicate();
        // v is never Null; a Null in the list would keep NOT IN from ever being true. With a limit
        // of 0 the list is empty, so IN gives no rows and NOT IN removes none.
        const std::string sub = std::string(pick(2) ? " IN " : " NOT IN ") +
                                "(SELECT b.v FROM B AS b WHERE b.v < " + number(100) + ")";
        return {"SELECT a.id FROM A AS a WHERE " + p1 + " AND a.k" + sub,
                "SELECT a.id FROM A AS a WHERE " + p2 + " AND a.k" + sub};
    }

    Query top() {
        auto [p1, p2] = predicate();
        const std::string n = std::to_string(1 + pick(20));
        const std::string dir = pick(2) ? " DESC" : "";
        // TOP also returns rows tied with the last one and LIMIT does not. Ordering by the primary
        // key leaves no ties, so both give the same n rows.
        Query q{
            "SELECT TOP " + n + " a.id, a.k FROM A AS a WHERE " + p1 + " ORDER BY a.id" + dir,
            "SELECT a.id, a.k FROM A AS a WHERE " + p2 + " ORDER BY a.id" + dir + " LIMIT " + n};
        q.ordered = true;
        return q;
    }

    Query exists() {
        auto [p1, p2] = predicate();
        // The subquery refers to a.id of the outer row, so its answer can differ for each row of
        // A.
        const std::string sub = std::string(pick(2) ? "" : "NOT ") +
                                "EXISTS (SELECT * FROM B AS b WHERE b.aid = a.id AND b.v > " +
                                number(100) + ")";
        return {"SELECT a.id, a.g FROM A AS a WHERE " + p1 + " AND " + sub,
                "SELECT a.id, a.g FROM A AS a WHERE " + p2 + " AND " + sub};
    }

    std::mt19937 random_;
};

class SqliteDifferential : public ::testing::Test {
  protected:
    void SetUp() override {
        db = DBEngine::instance().CreateDatabase(dir.file("d.mdb"));
        // A failed ASSERT in SetUp makes gtest skip the test body, so no queries run against
        // half-made tables.
        ASSERT_EQ(sqlite3_open(":memory:", &lite), SQLITE_OK);
        both(
            "CREATE TABLE A (id INTEGER CONSTRAINT PK PRIMARY KEY, g INTEGER, k INTEGER, x DOUBLE, "
            "s TEXT(10), t TEXT(10))",
            "CREATE TABLE A (id INTEGER PRIMARY KEY, g INTEGER, k INTEGER, x DOUBLE, s TEXT, t "
            "TEXT)");
        both("CREATE TABLE B (id INTEGER CONSTRAINT PK PRIMARY KEY, aid INTEGER, v INTEGER)",
             "CREATE TABLE B (id INTEGER PRIMARY KEY, aid INTEGER, v INTEGER)");
        // Indexes do not change what a query should return; here they give the planner index paths
        // to choose, so a wrong one shows as a difference.
        both("CREATE INDEX ByK ON A (k)", "CREATE INDEX ByK ON A (k)");
        both("CREATE INDEX ByS ON A (s)", "CREATE INDEX ByS ON A (s)");
        both("CREATE INDEX ByA ON B (aid)", "CREATE INDEX ByA ON B (aid)");
        Workspace ws = DBEngine::instance().Workspaces(0);
        ws.BeginTrans();
        std::mt19937 random(7);
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
        for (int id = 1; id <= 300; ++id) {
            // About one x in six and one s in eight is Null, to bring in the rules for Null in
            // comparisons, joins and aggregates.
            const std::string x = pick(6) == 0 ? "Null" : std::to_string(pick(40) * 0.25 - 5);
            const std::string s = pick(8) == 0 ? "Null" : "'" + std::string(kWords[pick(10)]) + "'";
            // The random row is made into text once and given to both engines. Drawing inside each
            // INSERT would give them different data.
            const std::string row = std::to_string(id) + ", " + std::to_string(pick(10)) + ", " +
                                    std::to_string(pick(100)) + ", " + x + ", " + s + ", '" +
                                    kWords[pick(10)] + "'";
            both("INSERT INTO A VALUES (" + row + ")", "INSERT INTO A VALUES (" + row + ")");
        }
        for (int id = 1; id <= 200; ++id) {
            // aid goes up to 350 while A ends at 300, so some rows of B belong to no row of A.
            const std::string row = std::to_string(id) + ", " + std::to_string(1 + pick(350)) +
                                    ", " + std::to_string(pick(120));
            both("INSERT INTO B VALUES (" + row + ")", "INSERT INTO B VALUES (" + row + ")");
        }
        ws.CommitTrans();
    }
    void TearDown() override {
        sqlite3_close(lite);
        db.Close();
    }

    // The ASSERT leaves only this function; the caller goes on to its next statement.
    void both(const std::string& jet, const std::string& sqlite) {
        db.Execute(jet);
        char* message = nullptr;
        ASSERT_EQ(sqlite3_exec(lite, sqlite.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << message;
    }

    std::vector<std::string> jetRows(const std::string& sql) {
        std::vector<std::string> rows;
        Recordset rs = db.OpenRecordset(sql, dbOpenSnapshot);
        // Fetched once before the loop, which relies on these fields giving the values of the
        // current row after each MoveNext.
        Fields f = rs.Fields();
        for (; !rs.Eof(); rs.MoveNext()) {
            std::string line;
            for (int i = 0; i < f.Count(); ++i) line += (i ? " | " : "") + cellOf(f[i].GetValue());
            rows.push_back(line);
        }
        rs.Close();
        return rows;
    }

    std::vector<std::string> sqliteRows(const std::string& sql) {
        std::vector<std::string> rows;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(lite, sql.c_str(), -1, &st, nullptr), SQLITE_OK)
            << sqlite3_errmsg(lite);
        // If the statement could not be prepared, st stays null: the loop is passed over and
        // finalising null does nothing. The loop ends at the last row or at an error.
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            std::string line;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                if (i) line += " | ";
                // SQLite types each value rather than each column, so the type is asked for every
                // cell.
                switch (sqlite3_column_type(st, i)) {
                    case SQLITE_NULL:
                        line += "NULL";
                        break;
                    case SQLITE_TEXT:
                        line +=
                            "'" +
                            std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
                        break;
                    default:
                        // Integers and reals both come here; the integers in these tables and
                        // their sums are small enough to be exact as doubles.
                        line += normalised(sqlite3_column_double(st, i));
                }
            }
            rows.push_back(line);
        }
        // Needed before TearDown, because sqlite3_close refuses to close a connection that still
        // has open statements.
        sqlite3_finalize(st);
        return rows;
    }

    testing::TempDir dir;
    Database db{nullptr};
    sqlite3* lite = nullptr;
};

TEST_F(SqliteDifferential, GeneratedQueriesGiveTheSameRows) {
    QueryGenerator generator(2026);
    int compared = 0, nonEmpty = 0;
    for (int i = 0; i < 300; ++i) {
        const Query q = generator.next();
        // Names the Jet query in any failure reported while it is in scope.
        SCOPED_TRACE(q.jet);
        std::vector<std::string> ours;
        try {
            ours = jetRows(q.jet);
        } catch (const EngineError& e) {
            // An error from our engine fails the test but not the loop, and the query does not
            // count as compared.
            ADD_FAILURE() << "error " << e.number << ": " << e.text;
            continue;
        }
        std::vector<std::string> theirs = sqliteRows(q.sqlite);
        // Sorted as text, so duplicates stay and their number must match too.
        if (!q.ordered) {
            std::sort(ours.begin(), ours.end());
            std::sort(theirs.begin(), theirs.end());
        }
        EXPECT_EQ(ours, theirs) << "SQLite: " << q.sqlite;
        ++compared;
        if (!theirs.empty()) ++nonEmpty;
    }
    // The generator is worth something only when most queries find rows.
    EXPECT_GT(nonEmpty, compared / 2);
    std::printf("%d queries compared, %d with rows\n", compared, nonEmpty);
}

}  // namespace
}  // namespace tabrook

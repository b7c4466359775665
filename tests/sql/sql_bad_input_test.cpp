// Bad SQL of every kind: every prefix of valid statements, and statements with a character
// replaced, give an EngineError (or run) and never another failure; a refused statement leaves
// the table as it was.
#include <gtest/gtest.h>

#include <random>

#include "engine/dao/dao.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

// The statements range over joins, unions, subqueries, parameters, crosstabs, changes to rows and
// changes to the schema, so that cuts and replaced characters fall in many different clauses.
const char* const kStatements[] = {
    "SELECT DISTINCT TOP 5 a.ID, a.Name & '!' AS X FROM T AS a LEFT JOIN U ON a.ID = U.TID WHERE "
    "a.Score Between 1 "
    "And 9 ORDER BY 2 DESC",
    "SELECT Name, Count(*) FROM T GROUP BY Name HAVING Count(*) > 1 UNION ALL SELECT 'x', 1 FROM U",
    "SELECT * FROM T WHERE ID IN (SELECT TID FROM U WHERE Qty > ANY (SELECT Qty FROM U)) AND Name "
    "Like '[a-c]*'",
    "PARAMETERS P LONG; SELECT * FROM T WHERE Score >= P",
    "TRANSFORM Sum(Qty) SELECT TID FROM U GROUP BY TID PIVOT Qty IN (1, 2)",
    "INSERT INTO T (ID, Name, Score) VALUES (100, \"q\"\"uote\", #1/2/1997 10:00 PM#)",
    "UPDATE T INNER JOIN U ON T.ID = U.TID SET T.Score = T.Score * 2 WHERE U.Qty > 0",
    "DELETE T.* FROM T WHERE Not (ID = 1 Or Score Is Null)",
    "CREATE TABLE N (A TEXT(10) NOT NULL CONSTRAINT PK PRIMARY KEY, B MEMO, CONSTRAINT F FOREIGN "
    "KEY (A) REFERENCES "
    "T (Name))",
    "CREATE UNIQUE INDEX I ON T (Name DESC, Score) WITH IGNORE NULL",
    "ALTER TABLE T ADD COLUMN Extra CURRENCY",
    "DROP INDEX ByName ON T",
    "SELECT IIf(Score > 2, Left(Name, 1), Null), Mid(Name, 2, 3), (SELECT Max(Qty) FROM U) FROM T",
};

class SqlBadInput : public ::testing::Test {
  protected:
    // The tables and fields are those the statements name, so a damaged statement that still
    // parses can get as far as running.
    void SetUp() override {
        db = DBEngine::instance().CreateDatabase(dir.file("b.mdb"));
        db.Execute(
            "CREATE TABLE T (ID LONG CONSTRAINT PrimaryKey PRIMARY KEY, Name TEXT(10), Score "
            "SHORT)");
        db.Execute("CREATE INDEX ByName ON T (Name)");
        db.Execute("CREATE TABLE U (TID LONG, Qty LONG)");
        // T gets the scores 1 to 5 and the names n1, n2, n0, n1, n2. The repeated names are
        // allowed because ByName is not a unique index.
        for (int i = 1; i <= 5; ++i) {
            db.Execute("INSERT INTO T VALUES (" + std::to_string(i) + ", 'n" +
                       std::to_string(i % 3) + "', " + std::to_string(i) + ")");
            db.Execute("INSERT INTO U VALUES (" + std::to_string(i) + ", " + std::to_string(i % 2) +
                       ")");
        }
    }
    void TearDown() override { db.Close(); }

    // Runs `sql` both ways; only EngineError may come out.
    void attempt(const std::string& sql) {
        // The first pass runs the text through Execute and the second opens it as a recordset,
        // since each entry point accepts different statements.
        for (int asQuery = 0; asQuery < 2; ++asQuery) {
            Workspace ws = DBEngine::instance().Workspaces(0);
            // The transaction opens outside the try block, so the rollback below is reached
            // whether the statement ran or threw one of the caught exceptions.
            ws.BeginTrans();
            try {
                if (asQuery)
                    db.OpenRecordset(sql, dbOpenSnapshot).Close();
                else
                    db.Execute(sql);
            } catch (const EngineError& e) {
                // A refusal must also be usable by the caller, with a message and a positive
                // number.
                EXPECT_FALSE(e.text.empty()) << sql;
                EXPECT_GT(e.number, 0) << sql;
            } catch (const std::exception& e) {
                // The failure is recorded without leaving the function, so the rollback still
                // happens and the remaining attempts go on.
                ADD_FAILURE() << "not an engine error: " << e.what() << " for: " << sql;
            }
            ws.Rollback();  // whatever ran is undone, so each attempt starts alike
        }
    }

    testing::TempDir dir;
    Database db{nullptr};
};

TEST_F(SqlBadInput, PrefixesAndMutationsGiveEngineErrorsOnly) {
    // The fixed seed makes a failing mutation come up again on the next run.
    std::mt19937 random(11);
    const std::string noise = "()[]'\"#*,;.!&=<>-+ 0aZ";
    for (const char* statement : kStatements) {
        const std::string sql = statement;
        // Prefixes start from the empty text and grow by three characters. The whole statement is
        // among them only when its length is a multiple of 3.
        for (size_t n = 0; n <= sql.size(); n += 3) attempt(sql.substr(0, n));
        // Each mutation replaces one character of a fresh copy, so changes don't pile up. The
        // result may still be valid, or even equal to the original, and then it simply runs and is
        // rolled back.
        for (int k = 0; k < 25; ++k) {
            std::string mutated = sql;
            mutated[std::uniform_int_distribution<size_t>(0, sql.size() - 1)(random)] =
                noise[std::uniform_int_distribution<size_t>(0, noise.size() - 1)(random)];
            attempt(mutated);
        }
    }
    // The statements include a DELETE and an UPDATE on T, so a change that outlived its rollback
    // would show here. The sum 15 is 1 + 2 + 3 + 4 + 5.
    Recordset rs = db.OpenRecordset("SELECT Count(*), Sum(Score) FROM T", dbOpenSnapshot);
    EXPECT_EQ(rs.Fields()[0].GetValue().asLong(), 5);
    EXPECT_EQ(rs.Fields()[1].GetValue().asLong(), 15);
    rs.Close();
}

}  // namespace
}  // namespace tabrook

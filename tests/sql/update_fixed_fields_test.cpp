// UPDATE of fixed-width fields, which the store writes over their stored bytes when they hold a
// value before and after and no index uses them, and otherwise rewrites the row: every case reads
// back the values a full rewrite gives, leaves indexes and pages sound, and a failing row or a
// rollback leaves every row as it was.
#include <gtest/gtest.h>

#include <string>

#include "engine/dao/dao.h"
#include "engine/value/engine_error.h"
#include "engine/value/text_form.h"
#include "tests/support/fault_loop.h"
#include "tests/support/fixture_files.h"
#include "tests/support/query_text.h"

namespace tabrook {
namespace {

constexpr int kRows = 600;

class UpdateFixedFields : public ::testing::Test {
  protected:
    void SetUp() override {
        path = dir.file("f.mdb");
        db = DBEngine::instance().CreateDatabase(path);
        db.Execute(
            "CREATE TABLE F (ID LONG CONSTRAINT PrimaryKey PRIMARY KEY, N LONG, D DOUBLE, "
            "C CURRENCY, T DATETIME, B BYTE, I SHORT, R REAL, G GUID, F BIT, S TEXT(40))");
        db.Execute("CREATE INDEX ByN ON F (N)");
        ws.BeginTrans();
        for (int id = 1; id <= kRows; ++id) {
            // Every seventh row has Nulls in D and C.
            const bool nulls = id % 7 == 0;
            db.Execute("INSERT INTO F VALUES (" + std::to_string(id) + ", " + std::to_string(id) +
                       ", " + (nulls ? "Null" : std::to_string(id) + ".5") + ", " +
                       (nulls ? "Null" : std::to_string(id)) + ", #2026-01-01#, " +
                       std::to_string(id % 200) + ", " + std::to_string(id) + ", " +
                       std::to_string(id) + ".25, '{00000000-0000-0000-0000-" +
                       std::string(12 - std::to_string(id).size(), '0') + std::to_string(id) +
                       "}', True, 's" + std::to_string(id) + "')");
        }
        ws.CommitTrans();
    }
    void TearDown() override { db.Close(); }

    // Every row as text, one line each, in ID order.
    std::string rows(const std::string& columns = "*") {
        return testing::queryText(db, "SELECT " + columns + " FROM F ORDER BY ID");
    }

    std::vector<std::string> problemsAfterClosing() {
        db.Close();
        auto problems = testing::problemsOf(path);
        db = DBEngine::instance().OpenDatabase(path);
        return problems;
    }

    testing::TempDir dir;
    std::string path;
    Database db{nullptr};
    Workspace ws = DBEngine::instance().Workspaces(0);
};

// Each statement against a reference: the same change with a Text field set to itself, which
// makes the store rewrite the whole row. The cases follow each other on the same rows.
TEST_F(UpdateFixedFields, InPlaceAndRewrittenRowsAgree) {
    struct Case {
        const char* sets;
        const char* where;
    };
    const Case cases[] = {
        {"D = D * 2, C = C + 1, T = T + 1.5, B = B + 1, I = -I, R = R / 2", "ID Mod 3 = 0"},
        {"D = 7, C = 8", "D Is Null"},           // Null before: the null mask changes
        {"D = Null, C = Null", "ID Mod 5 = 0"},  // Null after
        {"G = '{11111111-2222-3333-4444-555555555555}'", "ID < 10"},
        {"N = N + 1000", "ID Mod 4 = 1"},       // an indexed field
        {"D = D + 1, D = D + 2", "ID > 590"},   // the later SET of a field wins
        {"F = False, B = 0", "ID Mod 11 = 0"},  // a Boolean lies in the null mask
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sets);
        const std::string start = rows();
        ws.BeginTrans();
        db.Execute(std::string("UPDATE F SET ") + c.sets + ", S = S & '' WHERE " + c.where);
        const long affected = db.RecordsAffected();
        const std::string rewritten = rows();
        ws.Rollback();
        ASSERT_EQ(rows(), start);
        ASSERT_NE(rewritten, start);
        db.Execute(std::string("UPDATE F SET ") + c.sets + " WHERE " + c.where);
        EXPECT_EQ(db.RecordsAffected(), affected);
        EXPECT_EQ(rows(), rewritten);
        EXPECT_EQ(problemsAfterClosing(), std::vector<std::string>{});
    }
    // The indexed field reads back through its index.
    Recordset rs = db.OpenRecordset("SELECT ID FROM F WHERE N = 1001", dbOpenSnapshot);
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Fields()[0].GetValue().asLong(), 1);
    rs.Close();
}

// Rows stored before a field was added have no bytes for it: the row is rewritten.
TEST_F(UpdateFixedFields, AFieldAddedAfterTheRowsWereStored) {
    db.Execute("ALTER TABLE F ADD COLUMN X LONG");
    db.Execute("UPDATE F SET X = ID * 2 WHERE ID <= 300");
    EXPECT_EQ(db.RecordsAffected(), 300);
    db.Execute("UPDATE F SET X = X + 1 WHERE ID <= 300");
    Recordset rs =
        db.OpenRecordset("SELECT Count(*), Sum(X) FROM F WHERE X Is Not Null", dbOpenSnapshot);
    EXPECT_EQ(rs.Fields()[0].GetValue().asLong(), 300);
    EXPECT_EQ(textOf(rs.Fields()[1].GetValue()), std::to_string(300 * 301 + 300));
    rs.Close();
    EXPECT_EQ(problemsAfterClosing(), std::vector<std::string>{});
}

TEST_F(UpdateFixedFields, AFailingRowOrARollbackLeavesEveryRowAsItWas) {
    const std::string start = rows();
    for (const bool inTransaction : {false, true}) {
        for (const char* failAt : {"1", "300", "600"}) {
            SCOPED_TRACE(std::string(failAt) + (inTransaction ? " in a transaction" : ""));
            if (inTransaction) ws.BeginTrans();
            EXPECT_THROW(db.Execute(std::string("UPDATE F SET C = C + 1, D = IIf(ID = ") + failAt +
                                    ", 'x', D + 1)"),
                         EngineError);
            EXPECT_EQ(rows(), start);
            if (inTransaction) ws.CommitTrans();
        }
    }
    ws.BeginTrans();
    db.Execute("UPDATE F SET C = C + 1, D = D + 1");
    EXPECT_NE(rows(), start);
    ws.Rollback();
    EXPECT_EQ(rows(), start);
    db.Close();
    db = DBEngine::instance().OpenDatabase(path);
    EXPECT_EQ(rows(), start);
}

}  // namespace
}  // namespace tabrook

// UPDATE over one table whose rows grow past their pages and move while the statement runs: each
// row is changed exactly once, a rollback restores every row, and a row failing half-way leaves
// none changed (in and out of an open transaction).
#include <gtest/gtest.h>

#include <string>

#include "engine/dao/dao.h"
#include "engine/value/engine_error.h"
#include "engine/value/text_form.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

constexpr int kRows = 3000;

class UpdateMovingRows : public ::testing::Test {
  protected:
    void SetUp() override {
        db = DBEngine::instance().CreateDatabase(dir.file("m.mdb"));
        db.Execute(
            "CREATE TABLE Grow (ID LONG CONSTRAINT PrimaryKey PRIMARY KEY, N LONG, S TEXT(255))");
        ws.BeginTrans();
        for (int id = 1; id <= kRows; ++id)
            db.Execute("INSERT INTO Grow VALUES (" + std::to_string(id) + ", " +
                       std::to_string(id) + ", 'a')");
        ws.CommitTrans();
    }
    void TearDown() override { db.Close(); }

    // "ID N length(S)" of every row whose N or S differs from the expected ones.
    std::string rowsOtherThan(int added, int length) {
        std::string out;
        Recordset rs =
            db.OpenRecordset("SELECT ID, N, Len(S) FROM Grow ORDER BY ID", dbOpenSnapshot);
        int count = 0;
        for (; !rs.Eof(); rs.MoveNext(), ++count) {
            const std::string id = textOf(rs.Fields()[0].GetValue());
            const std::string n = textOf(rs.Fields()[1].GetValue());
            const std::string len = textOf(rs.Fields()[2].GetValue());
            if (n != std::to_string(std::stoi(id) + added) || len != std::to_string(length))
                out += id + " " + n + " " + len + "; ";
        }
        rs.Close();
        if (count != kRows) out += "rows: " + std::to_string(count);
        return out;
    }

    // Grows every row (120 more characters) while adding 1 to N; the WHERE still holds after the
    // change, so a row met again would be changed again.
    static std::string growingUpdate(const std::string& failAt) {
        const std::string n = failAt.empty() ? "N + 1" : "IIf(ID = " + failAt + ", 'x', N + 1)";
        return "UPDATE Grow SET N = " + n + ", S = S & '" + std::string(120, 'b') +
               "' WHERE N >= 0";
    }

    testing::TempDir dir;
    Database db{nullptr};
    Workspace ws = DBEngine::instance().Workspaces(0);
};

TEST_F(UpdateMovingRows, EachRowChangesOnceAndRollbackRestoresThem) {
    ws.BeginTrans();
    db.Execute(growingUpdate(""));
    EXPECT_EQ(db.RecordsAffected(), kRows);
    EXPECT_EQ(rowsOtherThan(1, 121), "");
    db.Execute(growingUpdate(""));  // rows already moved grow and move again
    EXPECT_EQ(rowsOtherThan(2, 241), "");
    ws.Rollback();
    EXPECT_EQ(rowsOtherThan(0, 1), "");

    db.Execute(growingUpdate(""));
    EXPECT_EQ(db.RecordsAffected(), kRows);
    db.Close();
    db = DBEngine::instance().OpenDatabase(dir.file("m.mdb"));
    EXPECT_EQ(rowsOtherThan(1, 121), "");
}

TEST_F(UpdateMovingRows, AFailingRowLeavesNoneChanged) {
    for (const bool inTransaction : {false, true}) {
        for (const char* failAt : {"1", "2500", "3000"}) {
            SCOPED_TRACE(std::string(failAt) + (inTransaction ? " in a transaction" : ""));
            if (inTransaction) ws.BeginTrans();
            EXPECT_THROW(db.Execute(growingUpdate(failAt)), EngineError);
            EXPECT_EQ(rowsOtherThan(0, 1), "");
            if (inTransaction) ws.CommitTrans();
            EXPECT_EQ(rowsOtherThan(0, 1), "");
        }
    }
}

}  // namespace
}  // namespace tabrook

// Joins whose inner table is reached by an index on a number field, with enough outer rows that
// the executor hashes the inner rows after the first probes (leaving out those a WHERE condition
// on that table alone rejects): the rows, and their order, are those of the index (equal keys in
// the inner table's row order), of a join no index serves, and of the rows worked out here.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/dao/dao.h"
#include "engine/value/text_form.h"
#include "tests/support/fixture_files.h"
#include "tests/support/query_run.h"

namespace tabrook {
namespace {

constexpr int kOuterRows = 400;
constexpr int kInnerRows = 120;

std::optional<int> outerKey(int id) {
    if (id % 37 == 0) return std::nullopt;
    return id % 70;
}

std::optional<int> innerKey(int id) {
    if (id % 11 == 0) return std::nullopt;
    return id % 50;
}

std::string sqlOf(std::optional<int> v) {
    return v ? std::to_string(*v) : "Null";
}

class JoinProbe : public ::testing::Test {
  protected:
    void SetUp() override {
        db = DBEngine::instance().CreateDatabase(dir.file("j.mdb"));
        db.Execute(
            "CREATE TABLE Visits (ID LONG CONSTRAINT PrimaryKey PRIMARY KEY, K LONG, D DOUBLE, "
            "T TEXT(10))");
        db.Execute(
            "CREATE TABLE Places (ID LONG CONSTRAINT PrimaryKey PRIMARY KEY, K LONG, Name "
            "TEXT(20))");
        db.Execute("CREATE INDEX ByK ON Places (K)");
        Workspace ws = DBEngine::instance().Workspaces(0);
        ws.BeginTrans();
        for (int id = 1; id <= kOuterRows; ++id)
            db.Execute("INSERT INTO Visits VALUES (" + std::to_string(id) + ", " +
                       sqlOf(outerKey(id)) + ", " + std::to_string((id % 100) / 2.0) + ", '" +
                       std::to_string(id % 70) + "')");
        // Inserted in an order unlike the key order, so row order and key order differ.
        for (int n = 0; n < kInnerRows; ++n) {
            const int id = (n * 7) % kInnerRows + 1;
            db.Execute("INSERT INTO Places VALUES (" + std::to_string(id) + ", " +
                       sqlOf(innerKey(id)) + ", 'place" + std::to_string(id) + "')");
        }
        ws.CommitTrans();
    }
    void TearDown() override { db.Close(); }

    std::vector<std::string> rows(const std::string& sql) {
        std::vector<std::string> out;
        Recordset rs = db.OpenRecordset(sql, dbOpenSnapshot);
        for (; !rs.Eof(); rs.MoveNext()) {
            std::string line;
            for (int i = 0; i < rs.Fields().Count(); ++i)
                line += textOf(rs.Fields()[i].GetValue()) + "|";
            out.push_back(line);
        }
        rs.Close();
        return out;
    }

    testing::TempDir dir;
    Database db{nullptr};
};

TEST_F(JoinProbe, IndexedJoinGivesTheRowsWorkedOutHereInOrder) {
    ASSERT_NE(db.ExplainQuery("SELECT v.ID, p.ID FROM Visits v INNER JOIN Places p ON p.K = v.K")
                  .find("index [ByK] of [Places] as [p] equal to (v.K)"),
              std::string::npos);
    std::vector<int> innerInRowOrder;
    for (int n = 0; n < kInnerRows; ++n) innerInRowOrder.push_back((n * 7) % kInnerRows + 1);
    std::vector<std::string> expected;
    for (int v = 1; v <= kOuterRows; ++v)
        for (int p : innerInRowOrder)
            if (outerKey(v) && innerKey(p) && *outerKey(v) == *innerKey(p))
                expected.push_back(std::to_string(v) + "|" + std::to_string(p) + "|");
    ASSERT_GT(expected.size(), size_t(500));
    EXPECT_EQ(rows("SELECT v.ID, p.ID FROM Visits v INNER JOIN Places p ON p.K = v.K"), expected);

    // A condition on the inner table alone: tested on its rows before they are joined in an inner
    // join; after the join in a left join, where it also removes the rows without a match.
    std::vector<std::string> laterPlaces, unmatched;
    for (int v = 1; v <= kOuterRows; ++v) {
        bool matched = false;
        for (int p : innerInRowOrder) {
            if (!outerKey(v) || !innerKey(p) || *outerKey(v) != *innerKey(p)) continue;
            matched = true;
            if (p > 60) laterPlaces.push_back(std::to_string(v) + "|" + std::to_string(p) + "|");
        }
        if (!matched) unmatched.push_back(std::to_string(v) + "|");
    }
    ASSERT_FALSE(unmatched.empty());
    EXPECT_EQ(rows("SELECT v.ID, p.ID FROM Visits v INNER JOIN Places p ON p.K = v.K WHERE p.ID > "
                   "60"),
              laterPlaces);
    EXPECT_EQ(rows("SELECT v.ID, p.ID FROM Visits v LEFT JOIN Places p ON p.K = v.K WHERE p.ID > "
                   "60"),
              laterPlaces);
    EXPECT_EQ(rows("SELECT v.ID FROM Visits v LEFT JOIN Places p ON p.K = v.K WHERE p.ID Is Null"),
              unmatched);

    std::vector<std::string> byPrimaryKey;
    for (int v = 1; v <= kOuterRows; ++v)
        if (outerKey(v) && *outerKey(v) >= 1 && *outerKey(v) <= kInnerRows)
            byPrimaryKey.push_back(std::to_string(v) + "|place" + std::to_string(*outerKey(v)) +
                                   "|");
    EXPECT_EQ(rows("SELECT v.ID, p.Name FROM Visits v INNER JOIN Places p ON p.ID = v.K"),
              byPrimaryKey);
}

TEST_F(JoinProbe, IndexedJoinsMatchJoinsNoIndexServes) {
    // `+ 0` keeps the index out: every inner row is tested against each outer row.
    const std::pair<std::string, std::string> cases[] = {
        {"SELECT v.ID, p.ID FROM Visits v LEFT JOIN Places p ON p.K = v.K",
         "SELECT v.ID, p.ID FROM Visits v LEFT JOIN Places p ON p.K + 0 = v.K"},
        // Probes of another number type: halves match nothing, whole values match.
        {"SELECT v.ID, p.ID FROM Visits v INNER JOIN Places p ON p.K = v.D",
         "SELECT v.ID, p.ID FROM Visits v INNER JOIN Places p ON p.K + 0 = v.D"},
        // Numeric text probes convert as = converts them.
        {"SELECT v.ID, p.ID FROM Visits v INNER JOIN Places p ON p.K = v.T",
         "SELECT v.ID, p.ID FROM Visits v INNER JOIN Places p ON p.K + 0 = v.T"},
        {"SELECT v.ID, p.Name FROM Visits v INNER JOIN Places p ON p.K = v.K WHERE p.ID > 60 "
         "AND v.ID < 300",
         "SELECT v.ID, p.Name FROM Visits v INNER JOIN Places p ON p.K + 0 = v.K WHERE p.ID > 60 "
         "AND v.ID < 300"},
        {"SELECT p.K, Count(*), Max(v.ID) FROM Visits v INNER JOIN Places p ON p.K = v.K - 1 "
         "GROUP BY p.K",
         "SELECT p.K, Count(*), Max(v.ID) FROM Visits v INNER JOIN Places p ON p.K + 0 = v.K - 1 "
         "GROUP BY p.K"},
    };
    for (const auto& [indexed, scanned] : cases) {
        SCOPED_TRACE(indexed);
        const auto got = rows(indexed);
        EXPECT_FALSE(got.empty());
        EXPECT_EQ(got, rows(scanned));
    }
}

// With too little memory for the inner rows' hash, the join goes on probing the index (or, with
// no index, joins the outer rows in batches) and gives the same rows.
TEST_F(JoinProbe, JoinsWithoutMemoryForTheHashGiveTheSameRows) {
    db.Close();
    const std::string path = dir.file("j.mdb");
    auto run = [&](const std::string& sql, size_t memory) {
        return testing::runSelect(path, sql, memory).rows;
    };
    const char* queries[] = {
        "SELECT v.ID, p.ID FROM Visits v INNER JOIN Places p ON p.K = v.K WHERE p.ID > 30",
        "SELECT v.ID, p.Name FROM Visits v LEFT JOIN Places p ON p.K = v.K",
        // Names have no index: a hash of Places, or the visits joined with it in batches.
        "SELECT v.ID, p.ID FROM Visits v INNER JOIN Places p ON p.Name = 'place' & v.K",
    };
    for (const char* sql : queries) {
        SCOPED_TRACE(sql);
        const auto want = run(sql, size_t(1) << 30);
        ASSERT_GT(want.size(), size_t(100));
        EXPECT_EQ(run(sql, 1000), want);
    }
    db = DBEngine::instance().OpenDatabase(path, false, false);
}

}  // namespace
}  // namespace tabrook

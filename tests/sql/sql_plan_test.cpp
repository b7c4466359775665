// The planner's choices, as ExplainQuery shows them: equality on several key fields, ranges,
// Like prefixes, join keys and ORDER BY use an index where one serves; and the rows an index
// gives are the rows a scan gives.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/dao/dao.h"
#include "engine/value/text_form.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

// Checks the planner by looking for an expected line in the text of ExplainQuery, then runs
// queries and checks the rows they give. SetUp builds a new database for each test and fills Parts
// and Uses from formulas over 1 to 40, so the counts expected below can be worked out by hand. The
// rows helper turns a SELECT into lines of text; tests sort them where the query fixes no order
// and leave them alone where the order is under test. Changing the table data, an index or the
// wording of a plan changes what the tests expect.
class SqlPlan : public ::testing::Test {
  protected:
    void SetUp() override {
        db = DBEngine::instance().CreateDatabase(dir.file("p.mdb"));
        db.Execute(
            "CREATE TABLE Parts (ID LONG CONSTRAINT PrimaryKey PRIMARY KEY, Maker TEXT(10), Code "
            "SHORT, "
            "Name TEXT(20), Weight DOUBLE)");
        db.Execute("CREATE INDEX ByMakerCode ON Parts (Maker, Code)");
        db.Execute("CREATE INDEX ByName ON Parts (Name)");
        db.Execute("CREATE INDEX ByWeightDown ON Parts (Weight DESC)");
        db.Execute("CREATE TABLE Uses (PartID LONG, Qty LONG)");
        Workspace ws = DBEngine::instance().Workspaces(0);
        ws.BeginTrans();
        // Picked by i % 8. The names that begin with bolt differ in case, so Like 'bolt*' tries a
        // prefix range over keys of mixed case.
        const char* names[] = {"bolt",    "Bolt M4", "nut",   "washer",
                               "bracket", "BOLT M6", "screw", "rivet"};
        // Maker is zenith when 3 divides i (13 rows; the other 27 are acme), Code is i % 5 (eight
        // rows for each of 0 to 4), Name is Null for 9, 18, 27 and 36, and Weight is i / 2, so it
        // rises with ID. Row 7 is 7, 'acme', 2, 'rivet', 3.5.
        for (int i = 1; i <= 40; ++i) {
            db.Execute("INSERT INTO Parts VALUES (" + std::to_string(i) + ", '" +
                       (i % 3 ? "acme" : "zenith") + "', " + std::to_string(i % 5) + ", " +
                       (i % 9 == 0 ? std::string("Null") : "'" + std::string(names[i % 8]) + "'") +
                       ", " + std::to_string(i * 0.5) + ")");
            // PartID runs from 0 to 12 and no part has ID 0, so the rows for i = 13, 26 and 39
            // join nothing. Qty is i itself.
            db.Execute("INSERT INTO Uses VALUES (" + std::to_string(i % 13) + ", " +
                       std::to_string(i) + ")");
        }
        ws.CommitTrans();
    }
    void TearDown() override { db.Close(); }

    // Gives one string a row with a bar after each value, the last one too, so a lone count of 37
    // reads "37|".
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

    // Declared before db: members are destroyed in reverse order, so db goes before the directory
    // that holds its file.
    testing::TempDir dir;
    Database db{nullptr};
};

TEST_F(SqlPlan, IndexesServeWhereTheyCanAndGiveTheRowsAScanGives) {
    // A composite index serves only from its first field on: Maker alone uses ByMakerCode, Code
    // alone scans. '12 > ID' must be turned round to a range below 12, and a pattern that opens
    // with * has no prefix to start from. The key 2.5 must reach the index unrounded, since no
    // LONG equals it and rounding would find a part.
    struct Case {
        const char* where;
        const char* plan;  // a line the plan must hold
    } cases[] = {
        {"ID = 7", "index [PrimaryKey] of [Parts] equal to (7)"},
        {"Maker = 'ACME' AND Code = 2", "index [ByMakerCode] of [Parts] equal to ('ACME', 2)"},
        {"Maker = 'zenith'", "index [ByMakerCode] of [Parts] equal to ('zenith')"},
        {"ID > 30", "index [PrimaryKey] of [Parts] range > 30"},
        {"ID >= 5 AND ID < 9", "index [PrimaryKey] of [Parts] range >= 5 < 9"},
        {"12 > ID", "index [PrimaryKey] of [Parts] range < 12"},
        {"Name Like 'bolt*'", "index [ByName] of [Parts] range Like 'bolt*'"},
        {"Name Like '*bolt'", "scan [Parts]"},
        {"Weight > 3", "scan [Parts]"},  // only a descending index: no range on it
        {"ID = 2.5", "index [PrimaryKey] of [Parts] equal to (2.5)"},
        {"Code = 3", "scan [Parts]"},
    };
    for (const Case& c : cases) {
        const std::string sql = std::string("SELECT * FROM Parts WHERE ") + c.where;
        const std::string plan = db.ExplainQuery(sql);
        // Only a part of the plan's text has to match, so the plan may hold other lines as well;
        // the whole of it is printed on failure.
        EXPECT_NE(plan.find(c.plan), std::string::npos) << sql << "\n" << plan;
        // The same rows as a scan, which the planner cannot index through an expression.
        const std::string scanned =
            std::string("SELECT * FROM Parts WHERE (") + c.where + ") AND ID + 0 = ID";
        std::vector<std::string> viaPlan = rows(sql), viaScan = rows(scanned);
        // Without ORDER BY the row order depends on the path taken, so both lists are sorted
        // before they are compared.
        std::sort(viaPlan.begin(), viaPlan.end());
        std::sort(viaScan.begin(), viaScan.end());
        EXPECT_EQ(viaPlan, viaScan) << sql;
    }
}

TEST_F(SqlPlan, JoinsLookUpTheInnerTableByItsKeyAndOrderByWalksAnIndex) {
    // The key of the lookup is a field of the outer row, so each Uses row probes Parts with its
    // own PartID.
    EXPECT_NE(db.ExplainQuery("SELECT * FROM Uses INNER JOIN Parts ON Parts.ID = Uses.PartID")
                  .find("index [PrimaryKey] of [Parts] equal to (Uses.PartID)"),
              std::string::npos);
    // A join written as a WHERE over two tables must get the same lookup; the plan then names the
    // aliases.
    EXPECT_NE(db.ExplainQuery("SELECT * FROM Uses u, Parts p WHERE p.ID = u.PartID")
                  .find("index [PrimaryKey] of [Parts] as [p] equal to (u.PartID)"),
              std::string::npos);
    // The 40 rows of Uses less the three whose PartID is 0.
    EXPECT_EQ(rows("SELECT Count(*) FROM Uses INNER JOIN Parts ON Parts.ID = Uses.PartID"),
              std::vector<std::string>{"37|"});
    // The left join keeps those three as well. ID is unique, so no row of Uses appears twice.
    EXPECT_EQ(rows("SELECT Count(*) FROM Uses LEFT JOIN Parts ON Parts.ID = Uses.PartID"),
              std::vector<std::string>{"40|"});

    // Without an index on the inner field: a hash of the inner table, probed per outer row.
    EXPECT_NE(db.ExplainQuery("SELECT * FROM Uses u LEFT JOIN Parts p ON p.Code = u.Qty")
                  .find("hash of [Parts] as [p] on [Code] = u.Qty"),
              std::string::npos);
    // Code + 0 has the value of Code but is no plain field, so the counts must agree however each
    // join is run.
    EXPECT_EQ(rows("SELECT Count(*) FROM Uses u LEFT JOIN Parts p ON p.Code = u.Qty"),
              rows("SELECT Count(*) FROM Uses u LEFT JOIN Parts p ON p.Code + 0 = u.Qty"));
    // Qty 1 to 4 each meet the eight parts with that Code, 4 * 8 = 32. Code 0 has no Qty to meet.
    EXPECT_EQ(rows("SELECT Count(*) FROM Uses u INNER JOIN Parts p ON p.Code = u.Qty"),
              std::vector<std::string>{"32|"});
    // Text compares without regard to case, so 'acme' equals 'ACME' and each part pairs with all
    // parts of its own maker: 729 + 169 = 898.
    EXPECT_EQ(rows("SELECT Count(*) FROM Parts a, Parts b WHERE a.Maker = UCase(b.Maker)"),
              std::vector<std::string>{std::to_string(27 * 27 + 13 * 13) + "|"});

    // The index holds Weight descending, so reading it backwards gives ascending order and no sort
    // step is needed.
    const std::string ordered = db.ExplainQuery("SELECT TOP 3 ID FROM Parts ORDER BY Weight");
    EXPECT_NE(ordered.find("index [ByWeightDown] of [Parts] in order (backwards)"),
              std::string::npos)
        << ordered;
    EXPECT_EQ(ordered.find("sort"), std::string::npos);
    EXPECT_EQ(rows("SELECT TOP 3 ID FROM Parts ORDER BY Weight"),
              (std::vector<std::string>{"1|", "2|", "3|"}));
    EXPECT_EQ(rows("SELECT TOP 2 ID FROM Parts ORDER BY Weight DESC"),
              (std::vector<std::string>{"40|", "39|"}));
    // Nulls come first in ascending order, as a sort gives them.
    EXPECT_EQ(rows("SELECT TOP 1 ID FROM Parts ORDER BY Name, ID").front(), "9|");
    // Code is only the second field of ByMakerCode, whose walk goes by Maker first, so a sort has
    // to remain.
    EXPECT_NE(db.ExplainQuery("SELECT ID FROM Parts ORDER BY Code").find("sort"),
              std::string::npos);
}

// Index walks over many leaves: equal keys that run across leaf boundaries, ranges, join probes
// and an ORDER BY walk stopped by TOP with the rows tied with its last one.
TEST_F(SqlPlan, IndexWalksAcrossLeavesGiveTheRowsAScanGives) {
    db.Execute("CREATE TABLE Many (ID LONG CONSTRAINT PrimaryKey PRIMARY KEY, Grp LONG)");
    db.Execute("CREATE INDEX ByGrp ON Many (Grp)");
    db.Execute("CREATE TABLE Keys (G LONG)");
    Workspace ws = DBEngine::instance().Workspaces(0);
    ws.BeginTrans();
    // 7919 % 50 is 19, which shares no factor with 50, so any 50 consecutive ids take each Grp
    // once: ids 1, 2 and 3 get 19, 38 and 7.
    for (int i = 1; i <= 3000; ++i)  // 60 rows for each Grp 0..49, spread over the ids
        db.Execute("INSERT INTO Many VALUES (" + std::to_string(i) + ", " +
                   std::to_string(i * 7919 % 50) + ")");
    // No row has Grp 99, so its probe must find nothing and the join gives 3 * 60 = 180 rows.
    for (int g : {0, 17, 49, 99}) db.Execute("INSERT INTO Keys VALUES (" + std::to_string(g) + ")");
    ws.CommitTrans();

    // Rows with the same Grp may come in a different order from an index than from a sort, so the
    // comparison ignores order.
    auto sorted = [&](const std::string& sql) {
        std::vector<std::string> r = rows(sql);
        std::sort(r.begin(), r.end());
        return r;
    };
    const struct {
        const char* indexed;
        const char* scanned;  // the same query through an expression: a scan and a sort
        const char* plan;
        // TOP keeps the rows tied with its last one: TOP 130 ends inside Grp 2, which covers rows
        // 121 to 180, and so gives 180. TOP 60 ends on the last row of Grp 0 and gives just 60.
        size_t count;
    } cases[] = {
        {"SELECT ID FROM Many WHERE Grp = 0", "SELECT ID FROM Many WHERE Grp + 0 = 0",
         "equal to (0)", 60},
        {"SELECT ID FROM Many WHERE Grp = 49", "SELECT ID FROM Many WHERE Grp + 0 = 49",
         "equal to (49)", 60},
        {"SELECT ID FROM Many WHERE Grp >= 10 AND Grp < 20",
         "SELECT ID FROM Many WHERE Grp + 0 >= 10 AND Grp + 0 < 20", "range >= 10 < 20", 600},
        {"SELECT Many.ID FROM Keys INNER JOIN Many ON Many.Grp = Keys.G",
         "SELECT Many.ID FROM Keys INNER JOIN Many ON Many.Grp + 0 = Keys.G", "equal to (Keys.G)",
         180},
        {"SELECT TOP 130 ID, Grp FROM Many ORDER BY Grp",
         "SELECT TOP 130 ID, Grp FROM Many ORDER BY Grp + 0", "in order", 180},
        {"SELECT TOP 60 ID, Grp FROM Many ORDER BY Grp",
         "SELECT TOP 60 ID, Grp FROM Many ORDER BY Grp + 0", "in order", 60},
    };
    for (const auto& c : cases) {
        const std::string plan = db.ExplainQuery(c.indexed);
        EXPECT_NE(plan.find("index [ByGrp] of [Many]"), std::string::npos) << plan;
        EXPECT_NE(plan.find(c.plan), std::string::npos) << plan;
        const std::vector<std::string> got = sorted(c.indexed);
        EXPECT_EQ(got.size(), c.count) << c.indexed;
        EXPECT_EQ(got, sorted(c.scanned)) << c.indexed;
    }
    // The walk gives the rows in key order.
    const std::vector<std::string> ordered = rows("SELECT TOP 200 Grp FROM Many ORDER BY Grp");
    // stoi stops at the bar, so the groups compare as numbers. Row 200 lies in Grp 3, so the walk
    // passes three changes of key.
    EXPECT_TRUE(std::is_sorted(ordered.begin(), ordered.end(),
                               [](auto& a, auto& b) { return std::stoi(a) < std::stoi(b); }));
}

}  // namespace
}  // namespace tabrook

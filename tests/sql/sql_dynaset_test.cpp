// Recordsets opened on SQL text, as the record viewer and the SQL console use them: an editable
// dynaset over one table in the ORDER BY's order (by an index or sorted), snapshots that refuse
// changes, and Execute's refusals and row counts.
#include <gtest/gtest.h>

#include "engine/dao/dao.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

class SqlRecordset : public ::testing::Test {
  protected:
    void SetUp() override { create("t.mdb"); }
    // This builds the same table in a new file and points db at it. A caller that already has a
    // database open closes it first.
    void create(const std::string& name) {
        db = DBEngine::instance().CreateDatabase(dir.file(name));
        db.Execute(
            "CREATE TABLE [My Table] (ID COUNTER CONSTRAINT PrimaryKey PRIMARY KEY, Name TEXT(20), "
            "Score LONG, Note MEMO)");
        // Score is indexed from the start and Name is not, so the tests can compare an order taken
        // from an index with one that needs a sort.
        db.Execute("CREATE INDEX ByScore ON [My Table] (Score)");
        // The insertion order matches neither the names nor the scores. The counter numbers the
        // rows as they go in: delta is 1, alpha 2, charlie 3 and bravo 4, and later tests rely on
        // these IDs.
        const char* rows[][2] = {
            {"delta", "40"}, {"alpha", "10"}, {"charlie", "30"}, {"bravo", "20"}};
        for (auto& r : rows)
            db.Execute(std::string("INSERT INTO [My Table] (Name, Score, Note) VALUES ('") + r[0] +
                       "', " + r[1] + ", 'note of " + r[0] + "')");
    }
    void TearDown() override { db.Close(); }

    // The walk starts with MoveFirst, so it works from any position, and it leaves the recordset
    // past its last record. A caller must move before it reads a field again.
    std::vector<std::string> names(Recordset& rs) {
        std::vector<std::string> out;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            out.push_back(rs.Fields()["Name"].GetValue().asText());
        return out;
    }

    void showsFieldsAndEditsRows();

    testing::TempDir dir;
    Database db{nullptr};
};

TEST_F(SqlRecordset, OrdersByAnIndexedFieldOrByASortAndWithoutOrderInScanOrder) {
    struct Case {
        const char* sql;
        std::vector<std::string> names;
    } cases[] = {
        {"SELECT * FROM [My Table] ORDER BY [Score] ", {"alpha", "bravo", "charlie", "delta"}},
        {"SELECT * FROM [My Table] ORDER BY [Name] ", {"alpha", "bravo", "charlie", "delta"}},
        {"SELECT * FROM [My Table] ORDER BY [Score] DESC", {"delta", "charlie", "bravo", "alpha"}},
        {"SELECT * FROM [My Table] ", {"delta", "alpha", "charlie", "bravo"}},
        {"My Table", {"delta", "alpha", "charlie", "bravo"}},
    };
    // Scores rise in the same order as the names, so both ascending cases expect one list. The
    // last two cases, one of them a bare table name in place of SQL, expect the insertion order.
    for (const Case& c : cases) {
        Recordset rs = db.OpenRecordset(c.sql, dbOpenDynaset);
        EXPECT_EQ(names(rs), c.names) << c.sql;
        rs.Close();
    }
    // The row lists alone could not tell an index walk from a sort, so the plan text is checked
    // for each.
    EXPECT_NE(db.ExplainQuery("SELECT * FROM [My Table] ORDER BY [Score] ").find("index [ByScore]"),
              std::string::npos);
    EXPECT_NE(db.ExplainQuery("SELECT * FROM [My Table] ORDER BY [Name] ").find("sort"),
              std::string::npos);
}

// Run with Name unindexed (the rows are sorted) and indexed (its entries give the order).
TEST_F(SqlRecordset, DynasetShowsTheTableFieldsAndEditsItsRows) {
    // The first pass uses the database from SetUp. It edits, adds and deletes rows, so the second
    // pass needs a new file before the index on Name is created.
    for (bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "Name indexed" : "Name not indexed");
        if (indexed) {
            db.Close();
            create("indexed.mdb");
            db.Execute("CREATE INDEX ByName ON [My Table] (Name)");
        }
        showsFieldsAndEditsRows();
    }
}

void SqlRecordset::showsFieldsAndEditsRows() {
    Recordset rs = db.OpenRecordset("SELECT * FROM [My Table] ORDER BY [Name] ", dbOpenDynaset);
    // The field objects are fetched once and follow the current record, so the same f is read and
    // written after every move below.
    Fields f = rs.Fields();
    ASSERT_EQ(f.Count(), 4);
    EXPECT_EQ(f[0].Name(), "ID");
    // The type numbers match the declarations: 4 for the counter, 10 for the TEXT field and 12 for
    // the MEMO.
    EXPECT_EQ(f[0].Type(), 4);
    EXPECT_EQ(f[0].Attributes() & fieldattr::AutoIncrement, fieldattr::AutoIncrement);
    EXPECT_EQ(f[1].Type(), 10);
    EXPECT_EQ(f[1].Size(), 20);
    EXPECT_EQ(f[3].Type(), 12);
    // In DAO the count of a dynaset covers the records reached so far, so the last one is visited
    // before the total is read.
    rs.MoveLast();
    EXPECT_EQ(rs.RecordCount(), 4);
    rs.MoveFirst();
    EXPECT_EQ(f[3].FieldSize(), 13);  // "note of alpha"

    // Edit the first record (alpha) so it would sort last: it keeps its place until reopened.
    rs.Edit();
    f["Name"].SetValue(Value::text("zulu"));
    rs.Update();
    // This bookmark is taken before AddNew, because the next Update makes LastModified point at
    // the added record.
    const Bookmark edited = rs.LastModified();
    rs.AddNew();
    f["Name"].SetValue(Value::text("aardvark"));
    f["Score"].SetValue(Value::longInt(5));
    rs.Update();
    // Neither change moves a record in the open set: zulu stays where alpha was, and aardvark
    // comes at the end although it would sort first.
    EXPECT_EQ(names(rs),
              (std::vector<std::string>{"zulu", "bravo", "charlie", "delta", "aardvark"}));
    // The listing left the recordset at its end, so a bookmark is needed to get back to a record.
    // LastModified now gives the added row, whose counter value 5 follows the four from the setup.
    rs.SetBookmark(rs.LastModified());
    EXPECT_EQ(f["Name"].GetValue().asText(), "aardvark");
    EXPECT_EQ(f["ID"].GetValue().asLong(), 5);
    rs.SetBookmark(edited);
    EXPECT_EQ(f["Name"].GetValue().asText(), "zulu");
    // The deleted record was the first, so the move after it must land on bravo, the second,
    // without skipping one.
    rs.Delete();
    rs.MoveNext();
    EXPECT_EQ(f["Name"].GetValue().asText(), "bravo");
    rs.Close();

    // A new recordset reads the order afresh: aardvark now comes first and zulu is gone.
    Recordset again = db.OpenRecordset("SELECT * FROM [My Table] ORDER BY [Name] ", dbOpenDynaset);
    EXPECT_EQ(names(again), (std::vector<std::string>{"aardvark", "bravo", "charlie", "delta"}));
    again.Close();
}

// A dynaset ordered by fields that lead an index takes the index's order; it must be the order a
// sort gives over the same rows (a copy without indexes), Nulls included: the index on Age leaves
// them out, the others hold them; Spare's index is descending.
TEST_F(SqlRecordset, DynasetOrderedByAnIndexGivesTheSortsOrder) {
    db.Execute(
        "CREATE TABLE People (ID COUNTER CONSTRAINT PrimaryKey PRIMARY KEY, Name TEXT(20), "
        "City TEXT(20), Age LONG, Spare LONG)");
    db.Execute("CREATE INDEX ByName ON People (Name)");
    // Three rows have a Null Age and so have no entry in this index. A walk of the index alone
    // would lose them.
    db.Execute("CREATE INDEX ByAge ON People (Age) WITH IGNORE NULL");
    db.Execute("CREATE INDEX ByCityName ON People (City, Name)");
    db.Execute("CREATE INDEX BySpareDown ON People (Spare DESC)");
    // The names include a Null and an empty text, two spellings equal but for case, a repeated
    // alpha, an accented letter, and '10' beside '9', which text order puts before it. Age and
    // Spare hold repeated numbers, so ties occur in both.
    const char* rows[] = {
        "'mike', 'Oslo', 40, 3",  "NULL, 'Oslo', NULL, NULL", "'Bravo', NULL, 20, -1",
        "'bravo', 'Bonn', 20, 7", "'', 'Bonn', 33, NULL",     "'alpha', 'Oslo', NULL, 0",
        "'10', NULL, 18, 7",      "'9', 'Rome', 51, 100",     "NULL, NULL, NULL, -5",
        "'Émile', 'Rome', 40, 2", "'zulu', 'Bonn', 29, 3",    "'alpha', 'Bonn', 61, NULL",
    };
    for (const char* r : rows)
        db.Execute(std::string("INSERT INTO People (Name, City, Age, Spare) VALUES (") + r + ")");
    // The copy takes the rows without the indexes, which forces a sort for every order used as the
    // reference.
    db.Execute("SELECT * INTO Plain FROM People");

    // Each row's ordered fields, with its ID (else lower-cased).
    auto listing = [](Recordset& rs, const std::vector<std::string>& fields, bool withId) {
        std::vector<std::string> out;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            std::string line;
            for (const std::string& f : fields) {
                const Value v = rs.Fields()[f].GetValue();
                // Text is quoted so that an empty name, shown as '', can't be mistaken for a Null.
                line += (v.isNull()                   ? "Null"
                         : f == "Name" || f == "City" ? "'" + v.asText() + "'"
                                                      : std::to_string(v.asLong())) +
                        " ";
            }
            // With the ID in the line, two rows with equal keys must also come in the same order.
            // Without it, lines are lower-cased so that Bravo and bravo match whichever comes
            // first.
            if (withId)
                line += "#" + std::to_string(rs.Fields()["ID"].GetValue().asLong());
            else
                for (char& ch : line) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            out.push_back(line);
        }
        return out;
    };
    struct Case {
        const char* order;
        std::vector<std::string> fields;
        // Equal keys in scan order both ways (else a reversed walk or a longer index orders them
        // its own way, and only the keys are compared, regardless of case).
        bool tiesInScanOrder;
    } cases[] = {
        {"Name", {"Name"}, true},
        {"Name DESC", {"Name"}, false},
        {"People.Name", {"Name"}, true},
        {"Age", {"Age"}, true},
        {"Age DESC", {"Age"}, false},
        {"City, Name", {"City", "Name"}, true},
        {"City DESC, Name DESC", {"City", "Name"}, false},
        {"City", {"City"}, false},
        {"Spare", {"Spare"}, false},
        {"Spare DESC", {"Spare"}, true},
    };
    for (const Case& c : cases) {
        std::string plainOrder = c.order;
        // The qualified name must refer to the table being read, so People.Name becomes
        // Plain.Name. The 7 is the length of the prefix with its dot.
        if (plainOrder.rfind("People.", 0) == 0) plainOrder = "Plain." + plainOrder.substr(7);
        Recordset indexed = db.OpenRecordset(
            std::string("SELECT * FROM People ORDER BY ") + c.order, dbOpenDynaset);
        Recordset sorted =
            db.OpenRecordset("SELECT * FROM Plain ORDER BY " + plainOrder, dbOpenDynaset);
        EXPECT_EQ(listing(indexed, c.fields, c.tiesInScanOrder),
                  listing(sorted, c.fields, c.tiesInScanOrder))
            << c.order;
        // All 12 rows must be counted for each order, including those with Null keys.
        indexed.MoveLast();
        EXPECT_EQ(indexed.RecordCount(), 12) << c.order;
        indexed.Close();
        sorted.Close();
    }
    // This confirms that the reference really comes from a sort, without which the comparison
    // would prove little.
    EXPECT_NE(db.ExplainQuery("SELECT * FROM Plain ORDER BY Name").find("sort"), std::string::npos);
}

TEST_F(SqlRecordset, DynasetFiltersReadTheFieldsTheirSubqueriesNeed) {
    // Picked holds the IDs of alpha and charlie, which every query below must return.
    db.Execute("CREATE TABLE Picked (PickedID LONG)");
    db.Execute("INSERT INTO Picked VALUES (2)");
    db.Execute("INSERT INTO Picked VALUES (3)");
    // In the first and third queries the outer ID is named only inside the subquery. The scan must
    // still read that field for the filter, or the comparison with PickedID would have no value to
    // use.
    const char* queries[] = {
        "SELECT * FROM [My Table] t WHERE EXISTS (SELECT * FROM Picked WHERE PickedID = t.ID) "
        "ORDER BY Name",
        "SELECT * FROM [My Table] WHERE ID IN (SELECT PickedID FROM Picked) ORDER BY Name",
        "SELECT * FROM [My Table] t WHERE (SELECT Count(*) FROM Picked p WHERE p.PickedID = t.ID) "
        "> 0 ORDER BY Name",
    };
    for (const char* sql : queries) {
        Recordset rs = db.OpenRecordset(sql, dbOpenDynaset);
        EXPECT_EQ(names(rs), (std::vector<std::string>{"alpha", "charlie"})) << sql;
        rs.Close();
    }
}

// An empty dynaset is before its first and past its last record at once, yet it still accepts a
// new record, which then counts.
TEST_F(SqlRecordset, EmptyResultIsAtBothEnds) {
    db.Execute("delete * from [My Table] ");
    EXPECT_EQ(db.RecordsAffected(), 4);
    Recordset rs = db.OpenRecordset("SELECT * FROM [My Table] ORDER BY [Name] ", dbOpenDynaset);
    EXPECT_TRUE(rs.Eof());
    EXPECT_TRUE(rs.Bof());
    EXPECT_EQ(rs.RecordCount(), 0);
    rs.AddNew();
    rs.Fields()["Name"].SetValue(Value::text("only"));
    rs.Update();
    EXPECT_EQ(rs.RecordCount(), 1);
    rs.Close();
}

TEST_F(SqlRecordset, SnapshotsAndQueriesOverSeveralTablesRefuseChanges) {
    db.Execute("CREATE TABLE Other (ID LONG, Label TEXT(10))");
    db.Execute("INSERT INTO Other VALUES (1, 'one')");
    // The second string is the recordset type as a digit, so '4' - '0' gives 4, a snapshot, and 2
    // gives a dynaset. The join and the Count(*) are opened as dynasets and must be refused all
    // the same.
    const char* readOnly[][2] = {
        {"SELECT * FROM [My Table]", "4"},
        {"My Table", "4"},
        {"SELECT t.Name, o.Label FROM [My Table] t INNER JOIN Other o ON t.ID = o.ID", "2"},
        {"SELECT Count(*) AS N FROM [My Table]", "2"},
    };
    for (auto& c : readOnly) {
        Recordset rs = db.OpenRecordset(c[0], c[1][0] - '0');
        // Each set must have a current record, so that the refusals below can't come from there
        // being nothing to edit or delete.
        ASSERT_FALSE(rs.Eof()) << c[0];
        // The plus sign turns each lambda into a plain function pointer. Lambdas have distinct
        // types, and the braced list needs one common type.
        for (auto step : {+[](Recordset& r) { r.Edit(); }, +[](Recordset& r) { r.AddNew(); },
                          +[](Recordset& r) { r.Delete(); }}) {
            // The refusal must come from Edit, AddNew or Delete itself, as no Update follows. All
            // three give the same number.
            try {
                step(rs);
                ADD_FAILURE() << "a change was accepted on " << c[0];
            } catch (const EngineError& e) {
                EXPECT_EQ(e.number, 3027) << c[0];
            }
        }
        rs.Close();
    }
}

TEST_F(SqlRecordset, FieldsReadFromATableReportItsRequired) {
    db.Execute("CREATE TABLE Req (ID LONG NOT NULL, Label TEXT(10), Code TEXT(5) NOT NULL)");
    // This ID matches the first row of My Table, so the join below has a row.
    db.Execute("INSERT INTO Req VALUES (1, 'one', 'a')");
    const std::string sql =
        "SELECT r.Code, t.Name, r.Label, r.ID * 2 AS Twice, r.ID FROM Req r INNER JOIN [My Table] "
        "t ON r.ID = t.ID";
    for (int type : {dbOpenSnapshot, dbOpenDynaset}) {
        SCOPED_TRACE(type);
        Recordset rs = db.OpenRecordset(sql, type);
        Fields f = rs.Fields();
        std::vector<bool> required;
        for (int i = 0; i < f.Count(); ++i) required.push_back(f[i].Required());
        // Code and ID are declared NOT NULL and report it even through a join. Twice does not,
        // although it is computed from a required field, and neither do Name and Label.
        EXPECT_EQ(required, (std::vector<bool>{true, false, false, false, true}));
        rs.Close();
    }
    Recordset one = db.OpenRecordset("SELECT Label, Code FROM Req", dbOpenDynaset);
    EXPECT_FALSE(one.Fields()[0].Required());
    EXPECT_TRUE(one.Fields()[1].Required());
}

TEST_F(SqlRecordset, StatementsGoWhereTheyBelong) {
    // Each case names the entry point to use and the error it must give. A SELECT is refused by
    // Execute, and statements that change data or schema by OpenRecordset, while a missing table
    // gives 3078 through both.
    struct Case {
        bool execute;
        const char* sql;
        int error;
    } cases[] = {
        {true, "SELECT * FROM [My Table]", 3065},         {false, "DELETE * FROM [My Table]", 3219},
        {false, "UPDATE [My Table] SET Score = 0", 3219}, {false, "CREATE TABLE X (A LONG)", 3219},
        {false, "SELECT * FROM Missing", 3078},           {true, "DELETE * FROM Missing", 3078},
    };
    for (const Case& c : cases) {
        try {
            if (c.execute)
                db.Execute(c.sql);
            else
                db.OpenRecordset(c.sql, dbOpenSnapshot);
            ADD_FAILURE() << c.sql << " ran";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.number, c.error) << c.sql << ": " << e.text;
        }
    }
    // Nothing was deleted or changed by the refused statements.
    Recordset rs = db.OpenRecordset("SELECT Sum(Score) AS Total, Count(*) AS N FROM [My Table]",
                                    dbOpenSnapshot);
    EXPECT_EQ(rs.Fields()["N"].GetValue().asLong(), 4);
    // The scores 40, 10, 30 and 20 add up to 100. The refused UPDATE would have made this 0, and
    // the refused DELETE would have left no rows.
    EXPECT_EQ(rs.Fields()["Total"].GetValue().asLong(), 100);
    rs.Close();
}

TEST_F(SqlRecordset, ParametersTakeTheValuesGivenByName) {
    // The name differs in case from the one declared, and the value is text for a LONG parameter.
    // It must be found and converted: as 25 it lets through the scores 30 and 40.
    const Database::QueryParameters least{{"least score", Value::text("25")}};
    Recordset rs = db.OpenRecordset(
        "PARAMETERS [Least Score] LONG; SELECT Name FROM [My Table] WHERE Score >= [Least Score] "
        "ORDER BY Score",
        dbOpenSnapshot, least);
    EXPECT_EQ(names(rs), (std::vector<std::string>{"charlie", "delta"}));
    rs.Close();
    // Bonus and Who are not declared and are no fields of the table, so they are taken as
    // parameters and looked up by name. The score of alpha goes from 10 to 11.
    db.Execute("UPDATE [My Table] SET Score = Score + Bonus WHERE Name = Who",
               {{"Bonus", Value::longInt(1)}, {"who", Value::text("alpha")}});
    EXPECT_EQ(db.RecordsAffected(), 1);
    try {
        // The value given is for a name this statement does not use, while Who has none. The error
        // must name the parameter that is missing.
        db.Execute("DELETE FROM [My Table] WHERE Name = Who", {{"Bonus", Value::longInt(1)}});
        ADD_FAILURE() << "a missing parameter was accepted";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.number, 3061);
        EXPECT_NE(e.text.find("Who"), std::string::npos) << e.text;
    }
    Recordset check =
        db.OpenRecordset("SELECT Score FROM [My Table] WHERE Name = 'alpha'", dbOpenSnapshot);
    // Finding 11 shows that the update ran once and that the refused DELETE left the row in place.
    EXPECT_EQ(check.Fields()[0].GetValue().asLong(), 11);
    check.Close();
}

TEST_F(SqlRecordset, LargeSnapshotsReadTheirLaterRowsWhenAMoveReachesThem) {
    db.Execute("CREATE TABLE Digit (D LONG)");
    for (int d = 0; d < 10; ++d) db.Execute("INSERT INTO Digit VALUES (" + std::to_string(d) + ")");
    // Four copies of the ten digits are joined without a condition, giving 10 * 10 * 10 * 10 rows,
    // with each number from 0 to 9999 once.
    db.Execute(
        "SELECT a.D * 1000 + b.D * 100 + c.D * 10 + e.D AS N INTO Many FROM Digit a, Digit b, "
        "Digit c, Digit e");
    EXPECT_EQ(db.RecordsAffected(), 10000);
    struct Case {
        const char* sql;
        int32_t last;
    } cases[] = {{"SELECT N FROM Many", 9999},
                 {"SELECT N, N * 2 AS M FROM Many ORDER BY N DESC", 0}};
    for (const Case& c : cases) {
        Recordset rs = db.OpenRecordset(c.sql, dbOpenSnapshot);
        int64_t walked = 0, total = 0;
        // The sum goes with the count: a row read twice in place of another would leave the count
        // at 10000 but change the total, 49995000.
        for (; !rs.Eof(); rs.MoveNext()) ++walked, total += rs.Fields()[0].GetValue().asLong();
        EXPECT_EQ(walked, 10000) << c.sql;
        EXPECT_EQ(total, 9999 * 10000 / 2) << c.sql;
        rs.Close();
        // A fresh recordset goes straight to its end, so MoveLast itself has to bring in the rows
        // not read yet.
        Recordset last = db.OpenRecordset(c.sql, dbOpenSnapshot);
        last.MoveLast();
        EXPECT_EQ(last.RecordCount(), 10000) << c.sql;
        // The bookmark must still lead to the last row after a move back to the start. That row
        // holds 9999 in stored order and 0 in the descending query.
        const Bookmark end = last.GetBookmark();
        last.MoveFirst();
        last.SetBookmark(end);
        EXPECT_EQ(last.Fields()[0].GetValue().asLong(), c.last) << c.sql;
        last.Close();
    }
}

}  // namespace
}  // namespace tabrook

// Fields.Delete, the object API under ALTER TABLE ... DROP COLUMN: on a table definition not yet
// stored, and on a table a recordset is open on (the rest is in drop_column.test and
// sql_written_files_test.cpp).
#include <gtest/gtest.h>

#include <functional>

#include "engine/dao/dao.h"
#include "tests/support/error_of.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

using testing::errorOf;
using testing::TempDir;

std::vector<std::string> fieldNames(const Fields& fields) {
    std::vector<std::string> names;
    for (int i = 0; i < fields.Count(); ++i) names.push_back(fields[i].Name());
    return names;
}

TEST(FieldDelete, ANewTableDefinitionIsStoredWithoutTheDeletedField) {
    TempDir dir;
    Database db = DBEngine::instance().CreateDatabase(dir.file("new.mdb"));
    TableDef def = db.CreateTableDef("T");
    for (const char* name : {"A", "B", "C"}) def.Fields().Append(def.CreateField(name, 4));
    Index index = def.CreateIndex("ByC");
    index.SetFields("C");
    def.Indexes().Append(index);
    def.Fields().Delete("b");
    EXPECT_EQ(errorOf([&] { def.Fields().Delete("B"); }), 3265);
    EXPECT_EQ(errorOf([&] { def.Fields().Delete("C"); }), 3280);
    db.TableDefs().Append(def);
    EXPECT_EQ(fieldNames(db.TableDefs()["T"].Fields()), (std::vector<std::string>{"A", "C"}));
    db.Execute("INSERT INTO T VALUES (1, 2)");
    Recordset rs = db.OpenRecordset("T", dbOpenSnapshot);
    EXPECT_EQ(rs.Fields()["C"].GetValue().asLong(), 2);
    EXPECT_EQ(errorOf([&] { rs.Fields().Delete("A"); }), 3219);
    rs.Close();
    db.Close();
}

// Its fields would no longer be where the recordset reads them: refused until it is closed.
TEST(FieldDelete, ATableWithAnOpenRecordsetKeepsItsFields) {
    TempDir dir;
    Database db = DBEngine::instance().CreateDatabase(dir.file("open.mdb"));
    db.Execute("CREATE TABLE T (A LONG, B TEXT(10), C LONG)");
    db.Execute("INSERT INTO T VALUES (1, 'one', 10)");
    for (const auto& open : std::vector<std::function<Recordset()>>{
             [&] { return db.OpenRecordset("T", dbOpenTable); },
             [&] { return db.OpenRecordset("T", dbOpenSnapshot); },
             [&] { return db.OpenRecordset("SELECT C, B FROM T WHERE A = 1", dbOpenDynaset); },
             [&] { return db.OpenRecordset("SELECT * FROM T ORDER BY A", dbOpenDynaset); },
         }) {
        Recordset rs = open();
        EXPECT_EQ(errorOf([&] { db.Execute("ALTER TABLE T DROP COLUMN A"); }), 3211);
        EXPECT_EQ(rs.Fields()["B"].GetValue().asText(), "one");
        rs.Close();
    }
    db.Execute("ALTER TABLE T DROP COLUMN A");
    EXPECT_EQ(fieldNames(db.TableDefs()["T"].Fields()), (std::vector<std::string>{"B", "C"}));
    db.Close();
}

// The same holds for the whole table, deleted by name in any case or by DROP TABLE.
TEST(FieldDelete, ATableWithAnOpenRecordsetIsNotDeleted) {
    TempDir dir;
    Database db = DBEngine::instance().CreateDatabase(dir.file("open.mdb"));
    db.Execute("CREATE TABLE T (A LONG, B TEXT(10))");
    db.Execute("INSERT INTO T VALUES (1, 'one')");
    for (const auto& open : std::vector<std::function<Recordset()>>{
             [&] { return db.OpenRecordset("T", dbOpenTable); },
             [&] { return db.OpenRecordset("SELECT B FROM T WHERE A = 1", dbOpenDynaset); },
         }) {
        Recordset rs = open();
        EXPECT_EQ(errorOf([&] { db.TableDefs().Delete("t"); }), 3211);
        EXPECT_EQ(errorOf([&] { db.Execute("DROP TABLE T"); }), 3211);
        EXPECT_EQ(rs.Fields()["B"].GetValue().asText(), "one");
        rs.Close();
    }
    db.Execute("DROP TABLE T");
    EXPECT_EQ(errorOf([&] { db.TableDefs()["T"]; }), 3265);
    db.Close();
}

}  // namespace
}  // namespace tabrook

// Every structure command in turn on a copy of the sample database and of a fixture, each
// followed by the consistency check of the file itself and, where mdbtools is installed, an
// independent reader exporting every table with the rows the engine reads.
#include <QCoreApplication>
#include <filesystem>

#include "schema/add_fld.h"
#include "schema/add_idx.h"
#include "schema/mod_fld.h"
#include "shell/outlines.h"
#include "tests/gui/gui_helpers.h"
#include "tests/gui/schema_fixture.h"

namespace tabrook::testing {
namespace {

class FilesCheckTest : public SchemaTest {
  protected:
    // Closes the window's database, checks the file, compares an independent reader's row counts
    // with the engine's for every user table, and opens the file in the window again.
    void checkAndReopen(const std::string& after) {
        SCOPED_TRACE(after);
        Database db = reopen();
        std::vector<std::pair<std::string, size_t>> counts;
        for (const std::string& table : tableNames(db))
            counts.push_back({table, readRows(db, table).size()});
        db.Close();
        if (haveTool("mdb-export")) {
            for (const auto& [table, rows] : counts) {
                const ToolRun run = runTool("mdb-export -H '" + path + "' '" + table + "' | wc -l");
                EXPECT_EQ(run.status, 0) << table << ": " << run.output;
                EXPECT_EQ(std::stoul(run.output), rows) << "mdb-export of " << table;
            }
        }
        openFile(path);
    }
    void trigger(ui::MenuItem& item) {
        form->TableMenu_Click();
        item.action()->trigger();
    }
    // The structure commands in turn on `table` (which must take part in no relationship) and
    // on a new table "Made".
    void runEveryCommand(const std::string& table) {
        script.answerEveryMessage(ui::mb::Yes);
        script.answerInput("Made");
        script.onModal([](ui::Form& f) {
            auto& d = static_cast<AddFld&>(f);
            d.tName.setText("n");
            d.cType.setListIndex(2);  // Long Integer
            d.Save_Btn.button()->click();
            d.tName.setText("label");
            d.cType.setListIndex(0);
            EXPECT_FALSE(d.Save_Btn.Enabled()) << "the size box holds 0 after a Save";
            d.tSize.setText("30");
            d.Save_Btn.button()->click();
            d.Close_Btn.button()->click();
        });
        form->NewTable_Op.action()->trigger();
        checkAndReopen("Add New Table");
        ASSERT_EQ(AppState.Db->TableDefs()["Made"].Fields().Count(), 2);
        const int fields = AppState.Db->TableDefs()[table].Fields().Count();

        select(table);
        script.onModal([](ui::Form& f) {
            auto& d = static_cast<AddFld&>(f);
            d.tName.setText("Extra");
            d.cType.setListIndex(1);  // Integer
            d.Save_Btn.button()->click();
            d.Close_Btn.button()->click();
        });
        trigger(form->AddField_Op);
        checkAndReopen("Add New Field");

        select(table);
        script.onModal([](ui::Form& f) {
            auto& d = static_cast<AddIdx&>(f);
            d.tName.setText("ByExtra");
            clickListItem(d.List1, d.List1.ListCount() - 1);
            d.AddD_Btn.button()->click();
            d.Save_Btn.button()->click();
        });
        trigger(form->AddIndex_Op);
        checkAndReopen("Add New Index");
        EXPECT_EQ(AppState.Db->TableDefs()[table].Indexes()["ByExtra"].Fields(), "-Extra");

        select(table);
        clickGridCell(form->Grid1, form->Grid1.Rows() - 1, 0);
        for (int r = 1; r < form->Grid1.Rows(); ++r)
            if (form->Grid1.TextMatrix(r, 0) == "ByExtra") clickGridCell(form->Grid1, r, 0);
        trigger(form->RemoveIndex_Op);
        checkAndReopen("Remove Current Index");

        select(table, AppState.Db->TableDefs()[table].Fields().Count() - 1);
        script.onModal([](ui::Form& f) {
            auto& d = static_cast<ModFld&>(f);
            d.cType.setListIndex(d.cType.combo()->findText("Long Integer"));
            d.Modify_Btn.button()->click();
        });
        trigger(form->Modify_Op);
        checkAndReopen("Modify Field");
        EXPECT_EQ(AppState.Db->TableDefs()[table].Fields()[fields].Type(), 4);

        select(table, AppState.Db->TableDefs()[table].Fields().Count() - 1);
        trigger(form->Remove_Op);
        checkAndReopen("Remove Field");
        EXPECT_EQ(AppState.Db->TableDefs()[table].Fields().Count(), fields);

        select("Made");
        script.answerInput("Renamed");
        trigger(form->RenTable_Op);
        checkAndReopen("Rename Table");
        EXPECT_EQ(AppState.Db->TableDefs()["Renamed"].Fields().Count(), 2);

        select("Renamed");
        trigger(form->DelTable_Op);
        checkAndReopen("Delete Table");
        EXPECT_EQ(FindListItem(form->List1, "Renamed"), -1);
        for (const Prompt& p : script.messages())
            EXPECT_EQ(p.text.find("in section"), std::string::npos) << p.text;
    }
};

TEST_F(FilesCheckTest, SampleDatabaseStaysConsistent) {
    const std::string sample =
        (QCoreApplication::applicationDirPath() + "/../../samples/Tabrook Sample.mdb")
            .toStdString();
    if (!std::filesystem::exists(sample))
        GTEST_SKIP() << "the sample database was not built: " << sample;
    path = dir.file("Tabrook Sample.mdb");
    std::filesystem::copy_file(sample, path);
    openFile(path);
    // Every table of the sample is in a relationship: the rebuilds go to a table of its own.
    script.answerEveryMessage(ui::mb::Yes);
    script.answerInput("Loose");
    script.onModal([](ui::Form& f) {
        auto& d = static_cast<AddFld&>(f);
        for (const char* name : {"a", "b"}) {
            d.tName.setText(name);
            d.cType.setListIndex(3);  // Currency
            d.Save_Btn.button()->click();
        }
        d.Close_Btn.button()->click();
    });
    form->NewTable_Op.action()->trigger();
    runEveryCommand("Loose");
}

TEST_F(FilesCheckTest, FixtureStaysConsistent) {
    REQUIRE_FIXTURES();
    path = openFixture("testV1997.mdb");
    runEveryCommand("Table1");
    Database db = reopen();
    const TableDef table = db.TableDefs()["Table1"];
    EXPECT_EQ(table.Fields().Count(), 9) << "Extra was added, then modified and removed";
    EXPECT_EQ(table.Indexes().Count(), 2);
    db.Close();
}

}  // namespace
}  // namespace tabrook::testing

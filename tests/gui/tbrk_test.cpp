// The main window: its controls' places, the menus' enabled states through load, open,
// cancel and close, opening errors (a file in use, a foreign or damaged file), About, Exit.
#include <QMenuBar>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "engine/dao/dao.h"
#include "shell/start_folder.h"
#include "tests/gui/gui_helpers.h"
#include "tests/gui/tbrk_fixture.h"
#include "ui/colors.h"
#include "ui/screen.h"
#include "ui/twips.h"

namespace tabrook::testing {
namespace {

// Drives the main window through its real menu actions and clicks, with the file dialog and
// message boxes answered by the fixture's script. After each step the tests compare three things
// that must change together: the controls, the menu states and AppState. Whether the database file
// is really held or released is tested by opening the same path a second time through DBEngine.
// This string is the fixed start of the box for a failed open; the engine's text and number follow
// it.
const std::string kErrorHead = "Please note the following...\r\nin section open database\r\n";

// The enabled state of every menu entry, by name.
std::map<std::string, bool> menuStates(TBRK& f) {
    std::map<std::string, bool> states;
    // The loop goes one level down, so Print_Op is listed itself to bring in its own entries.
    for (ui::Menu* menu : {&f.DbMenu, &f.TableMenu, &f.RecordMenu, &f.Print_Op}) {
        states[menu->Name()] = menu->Enabled();
        for (const auto& item : menu->items()) states[item->Name()] = item->Enabled();
    }
    return states;
}

// Clicks the menu's title on the bar, so the handler that sets the entries' states runs as it does
// for a user, then hides the menu so that it does not stay open over the window.
void dropDown(TBRK& f, ui::Menu& menu) {
    QMenuBar* bar = f.window().menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu.menu()->menuAction()).center());
    menu.menu()->hide();
}

TEST_F(TbrkTest, ControlsSitAtTheirDesignedPlaces) {
    EXPECT_EQ(form->Caption(), "Tabrook");
    EXPECT_EQ(form->Width(), 8385);
    EXPECT_EQ(form->Height(), 5235);
    EXPECT_EQ(form->BackColor(), ui::color::LightGrey);
    // Positions and sizes are in twips, the form's unit, not pixels.
    struct Place {
        const char* name;
        double left, top, width, height;
    } places[] = {
        {"CommLbl(0)", 1965, 150, 840, 240}, {"cDbName", 2865, 105, 2925, 300},
        {"CommLbl(2)", 375, 810, 1275, 240}, {"List1", 345, 1065, 2235, 2955},
        {"CommLbl(1)", 2940, 825, 1275, 240}, {"CommLbl(3)", 5535, 825, 2325, 240},
        {"List2", 2910, 1065, 5145, 2955},   {"Grid1", 2910, 4230, 5145, 705},
        {"Panel3D1", 330, 4215, 2265, 750},  {"cWorking", 2130, 1890, 4215, 1050},
    };
    for (const Place& p : places) {
        ui::Control* c = form->find(p.name);
        // Ends the test on an unknown name, since the pointer is used right after.
        ASSERT_NE(c, nullptr) << p.name;
        EXPECT_EQ(c->Left(), p.left) << p.name;
        EXPECT_EQ(c->Top(), p.top) << p.name;
        EXPECT_EQ(c->Width(), p.width) << p.name;
        EXPECT_EQ(c->Height(), p.height) << p.name;
    }
    EXPECT_EQ(form->CommLbl[0]->Caption(), "Database :");
    EXPECT_EQ(form->CommLbl[3]->Caption(), "Type..                 Size..       Attr.");
    EXPECT_EQ(form->cDbName.Caption(), "[ None ]");
    EXPECT_EQ(form->cWorking.Caption(), "WORKING !   Please Wait...");
    EXPECT_FALSE(form->cWorking.Visible());
    EXPECT_FALSE(form->PicBar.Visible());
    EXPECT_EQ(form->PicBar.CellCount(), 7);
    EXPECT_EQ(form->PicBar.GraphicCell(5).size(), QSize(16, 18));
    EXPECT_EQ(form->PicBar.GraphicCell(5).toImage().pixelColor(8, 8), QColor(220, 0, 0));  // the red lamp
    // The two lines lie 15 twips apart, one pixel at 96 dpi, grey directly above white.
    EXPECT_EQ(form->Line1.Y1(), 540);
    EXPECT_EQ(form->Line2.Y1(), 555);
    EXPECT_EQ(form->Line1.BorderColor(), ui::color::Grey);
    EXPECT_EQ(form->Line2.BorderColor(), ui::color::White);
    // Found at position 0, so the caption starts with the name; the rest is left open.
    EXPECT_EQ(form->Panel3D1.Caption().find("Tabrook"), 0u);
    // The window is centred on the screen by its load.
    EXPECT_DOUBLE_EQ(form->Left(), (ui::Screen::Width() - 8385) / 2);
    EXPECT_DOUBLE_EQ(form->Top(), (ui::Screen::Height() - 5235) / 2);
    // Bold window font; lists and labels regular.
    EXPECT_TRUE(form->cDbName.widget()->font().bold());
    EXPECT_FALSE(form->List1.widget()->font().bold());
    EXPECT_FALSE(form->CommLbl[2]->widget()->font().bold());
}

TEST_F(TbrkTest, AfterLoadOnlyOpenAboutExitAndTheDatabaseMenuAreUsable) {
    // The states are read with at(), which throws on an unknown name, so a renamed entry fails the
    // test instead of passing as disabled.
    const auto s = menuStates(*form);
    EXPECT_TRUE(s.at("DbMenu"));
    EXPECT_TRUE(s.at("Open_Op"));
    EXPECT_TRUE(s.at("About_Op"));
    EXPECT_TRUE(s.at("Exit_Op"));
    for (const char* off : {"Close_Op", "sql_Op", "NewTable_Op", "Print_Op", "Repair_Op", "Compress_Op",
                            "TableMenu", "RecordMenu"})
        EXPECT_FALSE(s.at(off)) << off;
    // The index grid: heads in row 0, no fixed row, grey-text background.
    EXPECT_EQ(form->Grid1.Rows(), 1);
    EXPECT_EQ(form->Grid1.Cols(), 4);
    EXPECT_EQ(form->Grid1.FixedRows(), 0);
    EXPECT_EQ(form->Grid1.TextMatrix(0, 0), "Index Name");
    EXPECT_EQ(form->Grid1.TextMatrix(0, 1), "Field Names");
    EXPECT_EQ(form->Grid1.TextMatrix(0, 2), "Unique");
    EXPECT_EQ(form->Grid1.TextMatrix(0, 3), "Primary");
    EXPECT_EQ(form->Grid1.BackColor(), ui::color::SystemGrayText);
    // Spelling out the first pair fixes the element type for the other braces. Widths are given in
    // twips and compared in pixels.
    for (auto [col, width] : {std::pair{0, 1200.0}, {1, 2450.0}, {2, 600.0}, {3, 1000.0}})
        EXPECT_EQ(form->Grid1.table()->columnWidth(col), ui::twipsToPixels(width));
    // Three stops separate the four columns: name, type, size and attributes.
    EXPECT_EQ(form->List2.tabStopPixels().size(), 3u);
    EXPECT_TRUE(script.prompts().empty());
}

TEST_F(TbrkTest, OpenDatabaseShowsTheFileAndEnablesTheDatabaseItems) {
    REQUIRE_FIXTURES();
    const std::string path = openFixture("testV1997.mdb");
    // Just the file dialog: a successful open shows no message.
    ASSERT_EQ(script.prompts().size(), 1u);
    // A reference into the script's list, valid only until another prompt is recorded or the list
    // is cleared.
    const Prompt& dialog = script.prompts()[0];
    EXPECT_EQ(dialog.kind, "file");
    EXPECT_EQ(dialog.file.title, "Open Database");
    EXPECT_EQ(dialog.file.defaultExt, "mdb");
    EXPECT_EQ(dialog.file.filter, "Databases (*.mdb)|*.mdb");
    EXPECT_EQ(dialog.file.filterIndex, 1);
    EXPECT_EQ(dialog.file.initDir, OpenDialogFolder());
    // The label shows the bare file name, while DbPath keeps the whole path.
    EXPECT_EQ(form->cDbName.Caption(), "testV1997.mdb");
    EXPECT_EQ(AppState.DbPath, path);
    EXPECT_EQ(AppState.DbTitle, "testV1997.mdb");
    // -1 means no field selected, because 0 is the first field.
    EXPECT_EQ(AppState.FieldIndex, -1);
    const auto s = menuStates(*form);
    for (const char* on : {"sql_Op", "Close_Op", "Print_Op", "NewTable_Op"}) EXPECT_TRUE(s.at(on)) << on;
    // These two wait for a table to be chosen.
    for (const char* off : {"TableMenu", "RecordMenu"}) EXPECT_FALSE(s.at(off)) << off;
    EXPECT_EQ(form->List1.ListCount(), 4);
    // Held exclusively: nobody else can open it now.
    try {
        // Expected to throw; the line after it runs only if the second open succeeds.
        DBEngine::instance().OpenDatabase(path, true, false);
        ADD_FAILURE() << "the open database must be locked";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.number, 3045);
    }
}

TEST_F(TbrkTest, DatabaseMenuDropDownSwitchesRepairCompressAndCurrentTable) {
    REQUIRE_FIXTURES();
    // The handler also runs with no database open and must then leave all three entries off.
    dropDown(*form, form->DbMenu);
    EXPECT_FALSE(form->Repair_Op.Enabled());
    EXPECT_FALSE(form->Compress_Op.Enabled());
    EXPECT_FALSE(form->opPrintOne.Enabled());
    openFixture("testV1997.mdb");
    dropDown(*form, form->DbMenu);
    EXPECT_TRUE(form->Repair_Op.Enabled());
    // Neither entry depends on a selected table, unlike opPrintOne.
    EXPECT_TRUE(form->Compress_Op.Enabled());
    EXPECT_FALSE(form->opPrintOne.Enabled());
    EXPECT_TRUE(form->opPrintAll.Enabled());
    clickTable("Table2");
    EXPECT_FALSE(form->opPrintOne.Enabled());  // decided when the menu opens
    dropDown(*form, form->DbMenu);
    EXPECT_TRUE(form->opPrintOne.Enabled());
}

TEST_F(TbrkTest, TableMenuDropDownFollowsTheSelections) {
    REQUIRE_FIXTURES();
    openFixture("testV1997.mdb");
    clickTable("Table1");
    EXPECT_TRUE(form->TableMenu.Enabled());
    EXPECT_TRUE(form->RecordMenu.Enabled());
    EXPECT_FALSE(form->Remove_Op.Enabled());
    // Filling the grid for a table with indexes leaves row 1 current, so row 0 is set by hand to
    // get the case where no index is chosen.
    form->Grid1.setRow(0);  // the heads row is current until a click
    dropDown(*form, form->TableMenu);
    // Entries that need only a table are on; those that need a field or an index row stay off.
    EXPECT_TRUE(form->DelTable_Op.Enabled());
    EXPECT_FALSE(form->Modify_Op.Enabled());
    EXPECT_FALSE(form->Remove_Op.Enabled());
    EXPECT_FALSE(form->RemoveIndex_Op.Enabled());
    EXPECT_TRUE(form->AddField_Op.Enabled());
    EXPECT_TRUE(form->AddIndex_Op.Enabled());
    EXPECT_TRUE(form->RenTable_Op.Enabled());
    clickField(3);
    // Switched on by the click itself, without the menu being opened again.
    EXPECT_TRUE(form->Remove_Op.Enabled());
    EXPECT_EQ(AppState.FieldIndex, 3);
    // Row 2 is the second index; with an index row current, RemoveIndex_Op comes on at the next
    // drop-down.
    clickGridCell(form->Grid1, 2, 0);
    dropDown(*form, form->TableMenu);
    EXPECT_TRUE(form->Modify_Op.Enabled());
    EXPECT_TRUE(form->Remove_Op.Enabled());
    EXPECT_TRUE(form->RemoveIndex_Op.Enabled());
    // A click on another table leaves no field selected: Remove Field goes off at once.
    clickTable("Table3");
    EXPECT_FALSE(form->Remove_Op.Enabled());
    dropDown(*form, form->TableMenu);
    EXPECT_FALSE(form->Modify_Op.Enabled());
}

TEST_F(TbrkTest, CancellingASecondOpenLeavesNoDatabaseOpen) {
    REQUIRE_FIXTURES();
    const std::string first = openFixture("testV1997.mdb");
    clickTable("Table1");
    // Makes sure the grid holds indexes first, so that the single row checked later proves it was
    // cleared.
    ASSERT_GT(form->Grid1.Rows(), 1);
    // nullopt is the answer of a cancelled dialog.
    script.answerFile(std::nullopt);
    form->Open_Op.action()->trigger();
    EXPECT_EQ(script.messages().size(), 0u);  // cancel: no message
    // The earlier database is not brought back: cancelling ends in the same state as closing.
    EXPECT_EQ(form->cDbName.Caption(), "[ None ]");
    EXPECT_EQ(form->List1.ListCount(), 0);
    EXPECT_EQ(form->List2.ListCount(), 0);
    EXPECT_EQ(form->Grid1.Rows(), 1);
    EXPECT_EQ(form->Grid1.FixedRows(), 0);
    EXPECT_EQ(form->Grid1.TextMatrix(0, 0), "Index Name");
    EXPECT_TRUE(AppState.DbTitle.empty());
    EXPECT_TRUE(AppState.DbPath.empty());
    EXPECT_TRUE(AppState.TableName.empty());
    EXPECT_EQ(AppState.FieldIndex, -1);
    const auto s = menuStates(*form);
    for (const char* off : {"Close_Op", "sql_Op", "NewTable_Op", "Print_Op", "TableMenu", "RecordMenu"})
        EXPECT_FALSE(s.at(off)) << off;
    // The first file was closed before the dialog: it can be opened elsewhere now.
    EXPECT_NO_THROW(DBEngine::instance().OpenDatabase(first, true, false).Close());
}

TEST_F(TbrkTest, APathWithoutAFileEndsSilently) {
    // No message answer is queued, so any box would fail the test as unscripted.
    openFile(dir.file("missing.mdb"));
    EXPECT_TRUE(script.messages().empty());
    EXPECT_TRUE(AppState.DbTitle.empty());
    EXPECT_FALSE(form->Close_Op.Enabled());
    EXPECT_EQ(form->cDbName.Caption(), "[ None ]");
}

TEST_F(TbrkTest, AFileInUseShowsTheErrorBoxWith3045AndNoDatabaseOpen) {
    REQUIRE_FIXTURES();
    const std::string path = copyFixture(dir, "testV1997.mdb");
    // Has to stay open until openFile has returned, as it is what makes the window's own open
    // fail.
    Database other = DBEngine::instance().OpenDatabase(path, true, false);  // another opener
    script.answerMessage(1);
    openFile(path);
    // Closed before the assertions, one of which may leave the test early.
    other.Close();
    const auto boxes = script.messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind(kErrorHead, 0), 0u) << boxes[0].text;
    // The start and the end of the box are fixed; the engine's text between them is not compared.
    EXPECT_TRUE(boxes[0].text.ends_with("  No.3045")) << boxes[0].text;
    EXPECT_EQ(boxes[0].title, "TBRK Message");
    EXPECT_EQ(boxes[0].style, 64);
    EXPECT_EQ(script.beeps(), 1);
    EXPECT_TRUE(AppState.DbTitle.empty());
    EXPECT_EQ(form->cDbName.Caption(), "[ None ]");
    EXPECT_FALSE(form->Close_Op.Enabled());
    EXPECT_FALSE(form->sql_Op.Enabled());
    EXPECT_EQ(form->List1.ListCount(), 0);
}

TEST_F(TbrkTest, AForeignOrDamagedFileShowsItsErrorAndLeavesNoDatabaseOpen) {
    REQUIRE_FIXTURES();
    const std::string foreign = dir.file("notes.mdb");
    // The unnamed stream is destroyed at the end of the statement, so the file is written and
    // closed before it is opened below.
    std::ofstream(foreign) << std::string(4096, 'x');
    const std::string empty = dir.file("empty.mdb");
    // The braces matter: with parentheses this would declare a variable named empty instead of
    // creating the file.
    std::ofstream{empty};
    const std::string damaged = copyFixture(dir, "testV1997.mdb");
    // The copy keeps its genuine beginning, so this case differs from the foreign file, whose
    // content is wrong from the first byte.
    std::filesystem::resize_file(damaged, 3000);  // cut inside the first page
    for (const std::string& path : {foreign, empty, damaged}) {
        SCOPED_TRACE(path);
        // Forgets the previous file's box, so that exactly one is expected per file.
        script.clear();
        script.answerMessage(1);
        openFile(path);
        const auto boxes = script.messages();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.rfind(kErrorHead, 0), 0u);
        // The number follows the last "  No.", which is 5 characters long: two spaces, two letters
        // and the dot. A box ending in "  No.3045" gives "3045".
        const std::string number = boxes[0].text.substr(boxes[0].text.rfind("  No.") + 5);
        EXPECT_GE(std::stoi(number), 3000) << boxes[0].text;  // the engine's number
        // Head, marker and number alone would make the sizes equal, so a longer box proves that
        // there is some text between them.
        EXPECT_GT(boxes[0].text.size(), kErrorHead.size() + 5 + number.size());  // and its text
        EXPECT_TRUE(AppState.DbTitle.empty());
        EXPECT_FALSE(form->Close_Op.Enabled());
        EXPECT_EQ(form->cDbName.Caption(), "[ None ]");
    }
}

TEST_F(TbrkTest, CloseDatabaseClearsEverythingButTheGridsColour) {
    REQUIRE_FIXTURES();
    const std::string path = openFixture("testV1997.mdb");
    clickTable("Table1");
    clickField(1);
    // Table1's indexes turned the grid white; the colour check after closing relies on this.
    ASSERT_EQ(form->Grid1.BackColor(), ui::color::White);
    form->Close_Op.action()->trigger();
    EXPECT_TRUE(script.messages().empty());
    EXPECT_EQ(form->cDbName.Caption(), "[ None ]");
    EXPECT_TRUE(AppState.DbTitle.empty());
    EXPECT_TRUE(AppState.DbPath.empty());
    EXPECT_TRUE(AppState.TableName.empty());
    EXPECT_EQ(AppState.FieldIndex, -1);
    EXPECT_EQ(form->List1.ListCount(), 0);
    EXPECT_EQ(form->List2.ListCount(), 0);
    EXPECT_EQ(form->Grid1.Rows(), 1);
    EXPECT_EQ(form->Grid1.FixedRows(), 0);
    // After load the same empty grid is grey, so an empty grid does not imply one colour.
    EXPECT_EQ(form->Grid1.BackColor(), ui::color::White);  // left as last set
    const auto s = menuStates(*form);
    for (const char* off : {"Close_Op", "sql_Op", "NewTable_Op", "Print_Op", "TableMenu", "RecordMenu"})
        EXPECT_FALSE(s.at(off)) << off;
    EXPECT_TRUE(s.at("Open_Op"));
    // Db stays set to the closed object; the file is free again.
    ASSERT_TRUE(AppState.Db.has_value());
    EXPECT_THROW(AppState.Db->TableDefs(), EngineError);
    EXPECT_NO_THROW(DBEngine::instance().OpenDatabase(path, true, false).Close());
}

TEST_F(TbrkTest, AboutBoxStartsWithTheProgramsNameAndVersion) {
    script.answerMessage(1);
    form->About_Op.action()->trigger();
    const auto boxes = script.messages();
    ASSERT_EQ(boxes.size(), 1u);
    // The compared part is 13 characters: 11 for the name and version and 2 for the line end.
    EXPECT_EQ(boxes[0].text.substr(0, 13), "Tabrook 4.0\r\n");
    EXPECT_EQ(boxes[0].style, 64);
}

TEST_F(TbrkTest, ExitUnloadsTheWindowAndClosesTheDatabase) {
    REQUIRE_FIXTURES();
    const std::string path = openFixture("testV1997.mdb");
    form->Exit_Op.action()->trigger();
    // Unloading does not destroy the form object, which the fixture owns, so it can still be
    // asked.
    EXPECT_TRUE(form->IsUnloaded());
    EXPECT_FALSE(form->window().isVisible());
    // Succeeds only if the unload released the file.
    EXPECT_NO_THROW(DBEngine::instance().OpenDatabase(path, true, false).Close());
    // The fixture's TearDown closes AppState.Db while DbTitle is not empty; clearing the title
    // keeps it from closing a database that the unload has already closed.
    AppState.DbTitle.clear();
}

TEST_F(TbrkTest, ClosingTheWindowRunsTheUnload) {
    REQUIRE_FIXTURES();
    const std::string path = openFixture("testV1997.mdb");
    // Closes through the window itself, not the menu, and must end in the same unload and release
    // of the file as Exit_Op.
    form->window().close();
    EXPECT_TRUE(form->IsUnloaded());
    EXPECT_NO_THROW(DBEngine::instance().OpenDatabase(path, true, false).Close());
    // Cleared for the same reason as in the Exit test: the database is already closed when
    // TearDown runs.
    AppState.DbTitle.clear();
}

}  // namespace
}  // namespace tabrook::testing

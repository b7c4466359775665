// Repair Database and Compress Database on copies of the sample files: the exact prompts, No
// changes nothing, a file in use and a leftover temporary file end in the failure boxes with the
// database closed and intact; after both, the check passes and mdbtools reads the same rows.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/storage/jet_file.h"
#include "maintenance/compaction_temp_file.h"
#include "maintenance/database_maintenance.h"
#include "tests/gui/maintenance_test_support.h"
#include "tests/gui/tbrk_fixture.h"
#include "tests/support/fault_loop.h"
#include "tests/support/file_bytes.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/user_folders.h"

namespace tabrook::testing {
namespace {

namespace fs = std::filesystem;
using ui::mb::No;
using ui::mb::Yes;

// Runs the two commands directly, with a temporary file inside the test's own folder, so that a
// test can plant or inspect that file without touching the program's folder. The tests that go
// through the menu use the program's real path instead.
class MaintenanceTest : public TbrkTest {
  protected:
    std::string tempPath() const { return dir.file("pelko1.tmp"); }
    void compress() {
        CompressDatabaseCommand(*form, posixVfs(), [this] { return tempPath(); });
    }
    void repair() { RepairDatabaseCommand(*form, posixVfs()); }
    // The table definitions by position, which the table list's items carry.
    static std::vector<std::string> tablePositions() {
        // System tables are included, since positions count over the whole collection. If a
        // compaction changed the order, an item in the table list would point at another table
        // although no row was lost.
        std::vector<std::string> names;
        const TableDefs defs = AppState.Db->TableDefs();
        for (int i = 0; i < defs.Count(); ++i) names.push_back(defs[i].Name());
        return names;
    }
    // The boxes shown after the confirmation.
    std::vector<Prompt> boxesAfterConfirmation() const {
        std::vector<Prompt> boxes = script.messages();
        // Erasing from an empty vector is undefined, so a run that showed no box at all gives an
        // empty list here.
        if (!boxes.empty()) boxes.erase(boxes.begin());
        return boxes;
    }
    void expectPointerAndPanelPutBack() {
        EXPECT_EQ(ui::Screen::MousePointer(), ui::pointer::Default);
        EXPECT_FALSE(form->cWorking.Visible());
    }
};

TEST_F(MaintenanceTest, ConfirmationsAreShownAsWrittenAndNoChangesNothing) {
    REQUIRE_FIXTURES();
    const std::string path = openFixture("testV1997.mdb");
    const Bytes before = readFileBytes(path);
    struct Case {
        ui::MenuItem& item;
        std::string prompt, title;
    };
    const Case cases[] = {
        {form->Repair_Op,
         "This function will attempt to repair a damaged\r\ndatabase, it should not be used "
         "casually.\r\n"
         "\r\nAny damaged sections will  be discarded\r\nduring this operation.\r\n\r\n"
         "ARE YOU SURE YOU WISH TO CONTINUE ?",
         "Repair Database"},
        {form->Compress_Op,
         "This function compacts the information stored\r\nand speeds up data access.\r\n"
         "Only use this function periodically.\r\nIf the database is large, it takes some time.\r\n"
         "Beware...\r\n1. DON'T    re-start computer during compact.\r\n"
         "2. ONLY YOU can use system during compact.\r\n3. CHECK    diskspace is more than "
         "database.\r\n"
         "\r\nDO YOU WISH TO COMPACT ?",
         "Compact Database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        script.clear();
        form->DbMenu.Click();
        ASSERT_TRUE(c.item.Enabled());
        script.answerMessage(No);
        c.item.action()->trigger();
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_EQ(script.messages()[0].text, c.prompt);
        // 292 is 256 + 32 + 4: Yes and No with a question mark, and the second button, No, as the
        // default. Pressing Enter by habit therefore starts neither command.
        EXPECT_EQ(script.messages()[0].style, 292);
        EXPECT_EQ(script.messages()[0].title, c.title);
        // The commands also leave the prompt and its answer in AppState, and both are checked as
        // part of what they leave behind.
        EXPECT_EQ(AppState.MsgText, c.prompt);
        EXPECT_EQ(AppState.MsgAnswer, No);
        EXPECT_TRUE(databaseIsOpen());
    }
    AppState.Db->Close();
    AppState.DbTitle.clear();
    // A byte comparison is stricter than comparing rows: it would also show a write that changed
    // no record.
    EXPECT_EQ(readFileBytes(path), before);
    EXPECT_FALSE(fs::exists(fs::path(ui::AppPath()) / kCompactionTempName));
}

TEST(MaintenanceTexts, CompressFailureRunsTheEngineTextIntoTheProblemLine) {
    // Nothing separates the engine's text from the fixed part: "already exists" followed by
    // "Problem" gives "already existsProblem". A separator added to CompressFailure would fail
    // here and in the leftover file test, which builds the same text.
    EXPECT_EQ(CompressFailure(3204, "the file 'x' already exists"),
              "Error 3204 the file 'x' already existsProblem compressing. database not open\r\n"
              "exclusively, or temporary file error.");
    EXPECT_EQ(RepairFailure(),
              "Database, Must be opened exclusively.\r\nAll other stations must exit!");
}

TEST(CompactionTempFile, LiesInTheProgramsFolderWhileThatIsWritable) {
    // The path expected below holds while the program's folder is writable, so the test stops here
    // if it is not.
    ASSERT_TRUE(ui::FolderIsWritable(ui::AppPath()));
    EXPECT_EQ(CompactionTempPath(), ui::AppPath() + "/pelko1.tmp");
    EXPECT_FALSE(ui::FolderIsWritable("/no/such/folder"));
    EXPECT_FALSE(ui::FolderIsWritable(""));
    const std::string userFolder = ui::UserDataFolder();
    EXPECT_TRUE(fs::is_directory(userFolder)) << userFolder;
    EXPECT_TRUE(ui::FolderIsWritable(userFolder));
}

// Every fixture: compacted and repaired in turn, each time reopened, consistent and with every row.
TEST_F(MaintenanceTest, CompressAndRepairKeepEveryRowOfEveryFixture) {
    REQUIRE_FIXTURES();
    for (const std::string& name : fixtureNames()) {
        SCOPED_TRACE(name);
        const std::string path = copyFixture(dir, name);
        // The rows are read through a separate connection, which is closed again before
        // openIntoAppState opens the same file exclusively.
        const std::vector<std::string> rows = userRowsOf(path);
        openIntoAppState(path);
        const std::vector<std::string> positions = tablePositions();
        script.clear();
        // One answer is queued because success shows nothing after the confirmation; any further
        // box is counted as a failure below.
        script.answerMessage(Yes);
        compress();
        EXPECT_EQ(tablePositions(), positions);
        EXPECT_EQ(script.messages().size(), 1u)
            << "a box after the compaction: " << script.messages().back().text;
        expectPointerAndPanelPutBack();
        EXPECT_FALSE(fs::exists(tempPath()));
        ASSERT_TRUE(databaseIsOpen());
        EXPECT_EQ(userRowsOf(*AppState.Db), rows);

        // The repair works on the file the compaction has just written, so its silence also says
        // that the compaction left nothing to mend.
        script.clear();
        script.answerMessage(Yes);
        repair();
        EXPECT_EQ(script.messages().size(), 1u)
            << "a clean file has nothing to report: " << script.messages().back().text;
        expectPointerAndPanelPutBack();
        ASSERT_TRUE(databaseIsOpen());
        EXPECT_EQ(userRowsOf(*AppState.Db), rows);
        EXPECT_EQ(tablePositions(), positions);
        // The database is held open exclusively, so it is closed before problemsOf examines the
        // file by its path.
        AppState.Db->Close();
        EXPECT_EQ(problemsOf(path), std::vector<std::string>{});
    }
    AppState.DbTitle.clear();
}

// Through the menu: the temporary file is made where the program keeps it, then gone.
TEST_F(MaintenanceTest, CompressFromTheMenuReplacesTheFileAndLeavesNoTemporaryFile) {
    REQUIRE_FIXTURES();
    const std::string path = openFixture("delTestV1997.mdb");
    const Bytes before = readFileBytes(path);
    const std::vector<std::string> rows = userRowsOf(*AppState.Db);
    // This run uses the program's real temporary path. A file left there by something else would
    // fail the compaction with error 3204, so it is reported here by name first.
    ASSERT_FALSE(fs::exists(CompactionTempPath())) << "a leftover " << CompactionTempPath();
    script.answerMessage(Yes);
    form->DbMenu.Click();
    form->Compress_Op.action()->trigger();
    EXPECT_EQ(script.messages().size(), 1u);
    EXPECT_FALSE(fs::exists(CompactionTempPath()));
    ASSERT_TRUE(databaseIsOpen());
    EXPECT_EQ(userRowsOf(*AppState.Db), rows);
    EXPECT_NE(readFileBytes(path), before);  // a new file, written by the compaction
    // Neither the title nor the lists change: the same database, re-opened.
    EXPECT_EQ(AppState.DbTitle, "delTestV1997.mdb");
    EXPECT_EQ(form->cDbName.Caption(), "delTestV1997.mdb");
}

TEST_F(MaintenanceTest,
       ALeftoverTemporaryFileFailsTheCompactionAndLeavesTheDatabaseClosedAndIntact) {
    REQUIRE_FIXTURES();
    const std::string path = openFixture("testV1997.mdb");
    const Bytes before = readFileBytes(path);
    // Three bytes that are no database stand in the way. The compaction has to refuse the existing
    // file, not overwrite it, and the same bytes are looked for after the loop.
    writeFileBytes(tempPath(), Bytes{'o', 'l', 'd'});
    // The first attempt leaves the database closed, so the second starts from a closed one. It
    // must end in the same error 3204 and not in a complaint about the closed database.
    for (int attempt = 0; attempt < 2; ++attempt) {
        script.clear();
        script.answerMessage(Yes);
        script.answerMessage(1);
        compress();
        const std::vector<Prompt> boxes = boxesAfterConfirmation();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(Err().Number, 3204);
        EXPECT_EQ(boxes[0].text, "Error 3204 " + Err().Description +
                                     "Problem compressing. database not open\r\n"
                                     "exclusively, or temporary file error.");
        EXPECT_EQ(boxes[0].style, 64);
        EXPECT_EQ(boxes[0].title, "Tabrook");
        expectPointerAndPanelPutBack();
        EXPECT_FALSE(databaseIsOpen());
        EXPECT_EQ(AppState.DbTitle, "testV1997.mdb");  // the window still shows it open
    }
    EXPECT_EQ(readFileBytes(tempPath()), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(readFileBytes(path), before);
    // A link in the temporary file's place is not followed either.
    fs::remove(tempPath());
    // The link points to a file that does not exist. A plain existence check follows links and
    // would report nothing there, and creating the file through the link would make elsewhere.mdb,
    // which is checked below.
    fs::create_symlink(dir.file("elsewhere.mdb"), tempPath());
    // The attempts above left the database closed, so it is opened again to start this case from
    // the usual state.
    openIntoAppState(path);
    script.clear();
    script.answerMessage(Yes);
    script.answerMessage(1);
    compress();
    ASSERT_EQ(boxesAfterConfirmation().size(), 1u);
    EXPECT_EQ(Err().Number, 3204);
    EXPECT_TRUE(fs::is_symlink(tempPath()));
    EXPECT_FALSE(fs::exists(dir.file("elsewhere.mdb")));
    EXPECT_EQ(readFileBytes(path), before);
}

TEST_F(MaintenanceTest, AFileInUseFailsBothCommandsWithTheirOwnMessages) {
    REQUIRE_FIXTURES();
    const std::string path = openFixture("testV1997.mdb");
    const Bytes before = readFileBytes(path);
    // AppState's own connection has to go first, or the exclusive open on the next line would be
    // refused. AppState.DbPath keeps the path.
    AppState.Db->Close();
    Database other = DBEngine::instance().OpenDatabase(path, true, false);  // another program
    struct Case {
        std::function<void()> run;
        std::string failure;
    };
    const Case cases[] = {
        {[&] { repair(); },
         "Database, Must be opened exclusively.\r\nAll other stations must exit!"},
        {[&] { compress(); }, "Error 3045 "},
    };
    for (const Case& c : cases) {
        script.clear();
        script.answerMessage(Yes);
        script.answerMessage(1);
        c.run();
        const std::vector<Prompt> boxes = boxesAfterConfirmation();
        ASSERT_EQ(boxes.size(), 1u);
        // Compares as many characters as the expected text has. For the compaction that is just
        // "Error 3045 ", leaving the engine's wording after the number open.
        EXPECT_EQ(boxes[0].text.substr(0, c.failure.size()), c.failure);
        EXPECT_EQ(boxes[0].style, 64);
        expectPointerAndPanelPutBack();
        EXPECT_FALSE(databaseIsOpen());
        EXPECT_FALSE(fs::exists(tempPath()));
    }
    other.Close();
    EXPECT_EQ(readFileBytes(path), before);
    // A repair that goes ahead keeps the old file as ".bak", as the damaged file test shows, so
    // its absence means this one gave up before that step.
    EXPECT_FALSE(fs::exists(path + ".bak"));
}

// The first data page of Table1 zeroed: the repair keeps the rest and says what it lost.
TEST_F(MaintenanceTest, RepairOfADamagedFileListsWhatItDiscardedTableByTable) {
    REQUIRE_FIXTURES();
    const std::string path = copyFixture(dir, "testV1997.mdb");
    // 0 stands for "not found", which works because page 0 is the file's header and cannot hold a
    // table definition. The inner block closes the file before its bytes are changed.
    uint32_t tdef = 0;
    {
        auto file = JetFile::open(posixVfs(), path, true);
        for (const CatalogEntry& entry : file->catalog())
            if (entry.isTable() && entry.name == "Table1") tdef = entry.tdefPage();
    }
    ASSERT_NE(tdef, 0u);
    Bytes bytes = readFileBytes(path);
    constexpr size_t kPage = 2048;
    size_t damaged = 0;
    // The search skips the header page and stops at the first match, as `damaged` is then no
    // longer 0.
    for (size_t p = 1; p * kPage < bytes.size() && !damaged; ++p) {
        const uint8_t* page = &bytes[p * kPage];
        // The owning table's definition page is stored in bytes 4 to 7, lowest byte first: 2A 01
        // 00 00 gives 42 + 256 = 298. The top byte is widened before the shift so that a value of
        // 80 or more does not run into the sign bit of an int.
        const uint32_t owner = page[4] | page[5] << 8 | page[6] << 16 | uint32_t(page[7]) << 24;
        if (page[0] == 0x01 && owner == tdef) damaged = p;
    }
    ASSERT_NE(damaged, 0u);
    // The whole page is cleared, its type and owner included, so it no longer says that it belongs
    // to Table1. Page 20, for example, would start at byte 20 * 2048 = 40960.
    std::fill_n(bytes.begin() + static_cast<long>(damaged * kPage), kPage, uint8_t(0));
    writeFileBytes(path, bytes);

    openIntoAppState(path);
    script.answerMessage(Yes);
    script.answerMessage(1);
    repair();
    const std::vector<Prompt> boxes = boxesAfterConfirmation();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].style, 64);
    EXPECT_EQ(boxes[0].title, "Repair Database");
    // Just the beginning is pinned, up to the bracket after the table's name; the details that
    // follow may vary.
    EXPECT_EQ(
        boxes[0].text.rfind("The repair discarded or changed the following:\r\nTable Table1 (", 0),
        0u)
        << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("kept as " + path + ".bak"), std::string::npos) << boxes[0].text;
    ASSERT_TRUE(databaseIsOpen());
    AppState.Db->Close();
    AppState.DbTitle.clear();
    EXPECT_EQ(problemsOf(path), std::vector<std::string>{});
    // The backup must equal the damaged bytes written above, not the original fixture: it is the
    // file as the repair found it.
    EXPECT_EQ(readFileBytes(path + ".bak"), bytes);
}

// What mdbtools reads from a file: every table's export, lines sorted; empty without mdbtools.
std::vector<std::string> mdbExportOf(const std::string& path) {
    auto run = [](const std::string& command) {
        std::string out;
        // A pipe that cannot be opened gives an empty string, the same as a command that prints
        // nothing.
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                out.append(buffer, n);
            ::pclose(pipe);
        }
        return out;
    };
    auto linesOf = [](const std::string& text) {
        std::vector<std::string> lines;
        // Splits at newlines and keeps a last line that has none: "a\nb" gives "a" and "b". A
        // newline at the very end adds no empty line, because `at` then equals the size and the
        // loop stops.
        for (size_t at = 0, next; at < text.size(); at = next + 1) {
            next = text.find('\n', at);
            if (next == std::string::npos) next = text.size();
            lines.push_back(text.substr(at, next - at));
        }
        return lines;
    };
    std::vector<std::string> all;
    for (const std::string& table : linesOf(run("mdb-tables -1 '" + path + "' 2>/dev/null"))) {
        // Names go to the shell in single quotes, so a name that holds one would break the command
        // and its table is left out. This happens before and after alike, so the comparison stays
        // fair.
        if (table.empty() || table.find('\'') != std::string::npos) continue;
        // Error output is merged into the lines here, so an export that starts to fail after a
        // command shows up as a difference.
        for (std::string& line : linesOf(run("mdb-export '" + path + "' '" + table + "' 2>&1")))
            all.push_back(table + ": " + line);
    }
    // Rewriting a file may change the order of its rows, so the lines are sorted. The table name
    // in front keeps equal rows of two tables apart.
    std::sort(all.begin(), all.end());
    return all;
}

TEST_F(MaintenanceTest, MdbExportReadsTheSameAfterCompressAndRepair) {
    REQUIRE_FIXTURES();
    if (std::system("mdb-export --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "mdbtools is not installed";
    script.answerEveryMessage(Yes);
    for (const std::string& name : fixtureNames()) {
        SCOPED_TRACE(name);
        const std::string path = copyFixture(dir, name);
        const std::vector<std::string> before = mdbExportOf(path);
        // If mdbtools read nothing to begin with, the comparisons below would pass without proving
        // anything.
        ASSERT_FALSE(before.empty());
        openIntoAppState(path);
        // The commands run one after the other on the same copy, so the repair is given the
        // compacted file, and both results are compared with the export of the original.
        for (const std::function<void()>& command : {std::function<void()>([this] { compress(); }),
                                                     std::function<void()>([this] { repair(); })}) {
            script.clear();
            command();
            ASSERT_TRUE(databaseIsOpen());
            AppState.Db->Close();
            EXPECT_EQ(problemsOf(path), std::vector<std::string>{});
            EXPECT_EQ(mdbExportOf(path), before);
            // Reopened for the next command, which works on the database in AppState. This also
            // happens after the last one, hence the Close that follows the loop.
            openIntoAppState(path);
        }
        AppState.Db->Close();
    }
    AppState.DbTitle.clear();
}

}  // namespace
}  // namespace tabrook::testing

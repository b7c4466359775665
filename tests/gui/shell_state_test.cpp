// Shared state and error reporting: ShowError's box, the trap that reports and goes on,
// CentreForm and the empty AppState at start.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/value/engine_error.h"
#include "shell/app_state.h"
#include "shell/centre_form.h"
#include "shell/error_trap.h"
#include "shell/show_error.h"
#include "shell/start_folder.h"
#include "tests/support/fixture_files.h"
#include "ui/files.h"
#include "tests/gui/scripted_prompter.h"
#include "ui/form.h"
#include "ui/screen.h"
#include "ui/toolkit_error.h"

namespace tabrook {
namespace {

using testing::ScriptedPrompter;

// Runs ShowError, Trap, CentreForm, the AppStateRecord defaults and OpenDialogFolder without the
// main window. The error tests install a ScriptedPrompter for their scope, put an error into Err()
// directly or through a throwing body under Trap, and compare the recorded box. Err() and AppState
// are shared by the whole program, so values set here outlast a test.
TEST(ShowErrorTest, BoxTextNamesTheSectionThenTheErrorAndItsNumber) {
    struct Case {
        std::string section;
        int number;
        std::string text;
        std::string expected;
    } cases[] = {
        {"open database", 3045, "the file is in use",
         "Please note the following...\r\nin section open database\r\nthe file is in use  No.3045"},
        {"", 5, "Invalid procedure call",
         "Please note the following...\r\nin section \r\nInvalid procedure call  No.5"},
        {"n/a", 32755, "", "Please note the following...\r\nin section n/a\r\n  No.32755"},
    };
    for (const Case& c : cases) {
        ScriptedPrompter script;
        // Declared after the script, so it is destroyed first and the prompter is never left
        // pointing at a dead script.
        ui::PrompterScope scope(script);
        script.answerMessage(1);
        Err() = {c.number, c.text};
        ShowError(c.section);
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_EQ(script.messages()[0].text, c.expected);
        EXPECT_EQ(script.messages()[0].style, 64);
        EXPECT_EQ(script.messages()[0].title, "TBRK Message");
        EXPECT_EQ(script.beeps(), 1);
        // MsgText keeps only the heading and section; the error's text and number appear in the
        // box alone.
        EXPECT_EQ(AppState.MsgText, "Please note the following...\r\nin section " + c.section + "\r\n");
        EXPECT_EQ(Err().Number, c.number);  // the error stays set
    }
}

TEST(TrapTest, ReportsEachKindOfRunTimeErrorAndGoesOn) {
    ScriptedPrompter script;
    ui::PrompterScope scope(script);
    script.answerEveryMessage(1);
    std::vector<int> ran;
    const std::string section = "save btn";
    // Trap swallows the exception, shows the box and returns false, so the caller runs on.
    EXPECT_FALSE(Trap(section, [&] { throw EngineError(3022, "duplicate key in \"Orders\""); }));
    ran.push_back(1);
    EXPECT_FALSE(Trap(section, [&] { throw ui::ToolkitError(53, "File not found: x"); }));
    ran.push_back(2);
    // A standard exception carries no number and is reported as 5.
    EXPECT_FALSE(Trap(section, [&] { throw std::out_of_range("position 9"); }));
    ran.push_back(3);
    // A body that ends normally gives true and no box, hence three boxes for four calls.
    EXPECT_TRUE(Trap(section, [&] { ran.push_back(4); }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
    const auto boxes = script.messages();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "Please note the following...\r\nin section save btn\r\nduplicate key in \"Orders\"  No.3022");
    EXPECT_EQ(boxes[1].text, "Please note the following...\r\nin section save btn\r\nFile not found: x  No.53");
    EXPECT_EQ(boxes[2].text, "Please note the following...\r\nin section save btn\r\nposition 9  No.5");
    // Still the number of the third error: the successful call after it did not clear Err().
    EXPECT_EQ(Err().Number, 5);
}

TEST(CentreFormTest, CentresOnTheScreenWithTheOffsetAddedToTheTop) {
    ui::Form form("RecView");
    form.setSize(6000, 3000);
    // The second pass starts from an already placed form, so it also shows that offsets do not add
    // up. On a screen 12000 high the tops are 4500 and then 4550.
    for (float offset : {0.0f, 50.0f}) {
        CentreForm(form, offset);
        EXPECT_DOUBLE_EQ(form.Left(), (ui::Screen::Width() - 6000) / 2);
        EXPECT_DOUBLE_EQ(form.Top(), (ui::Screen::Height() - 3000) / 2 + offset);
    }
}

TEST(AppStateTest, StartsEmpty) {
    // A new record, not the global AppState, so leftovers of other tests cannot matter.
    const AppStateRecord fresh;
    EXPECT_EQ(fresh.MsgAnswer, 0);
    EXPECT_TRUE(fresh.MsgText.empty());
    EXPECT_EQ(fresh.FormArgs[0], "");
    EXPECT_EQ(fresh.FormArgs[1], "");
    // Zero only at the start; opening a database sets -1, for no field selected.
    EXPECT_EQ(fresh.FieldIndex, 0);
    EXPECT_EQ(fresh.TopMargin.scaled, 0);
    EXPECT_FALSE(fresh.Db.has_value());
    EXPECT_TRUE(fresh.DbTitle.empty());
}

}  // namespace
}  // namespace tabrook

namespace tabrook {
namespace {

// The checks build on each other: every folder created outranks the result before it, so their
// order matters.
TEST(OpenDialogFolderTest, SamplesBesideOrAboveTheProgramElseHome) {
    testing::TempDir dir;
    // Two levels deep, so that dir itself is the folder two above the program.
    const auto program = dir.path() / "build" / "app";
    std::filesystem::create_directories(program);
    EXPECT_EQ(OpenDialogFolder(program.string()), ui::HomeFolder());
    std::filesystem::create_directories(dir.path() / "samples");  // two folders above
    EXPECT_EQ(OpenDialogFolder(program.string()), (dir.path() / "samples").string());
    std::filesystem::create_directories(program / "samples");  // beside the program comes first
    EXPECT_EQ(OpenDialogFolder(program.string()), (program / "samples").string());
}

}  // namespace
}  // namespace tabrook

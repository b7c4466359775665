// The main-window tests' fixture: a fresh AppState, a scripted prompter, a loaded and shown
// TBRK, and opening a copy of a sample file through the window's own Open command.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "shell/app_state.h"
#include "shell/error_trap.h"
#include "shell/tbrk.h"
#include "tests/gui/scripted_prompter.h"
#include "tests/support/fixture_files.h"

namespace tabrook::testing {

class TbrkTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppState = AppStateRecord{};
        Err().Clear();
        form = std::make_unique<TBRK>();
        form->Show();
    }
    void TearDown() override {
        if (!AppState.DbTitle.empty() && AppState.Db) AppState.Db->Close();
        form.reset();
        AppState = AppStateRecord{};
        EXPECT_TRUE(script.allUsed()) << "a scripted answer was not used";
    }

    // Opens `path` through Open Database, answering the dialog with it.
    void openFile(const std::string& path) {
        script.answerFile(path);
        form->Open_Op.action()->trigger();
    }
    // Copies fixture `name` into the temporary folder and opens it.
    std::string openFixture(const std::string& name) {
        const std::string path = copyFixture(dir, name);
        openFile(path);
        return path;
    }
    // Selects table `name` in the table list with a mouse click.
    void clickTable(const std::string& name);
    void clickField(int index);

    ScriptedPrompter script;
    ui::PrompterScope scope{script};
    TempDir dir;
    std::unique_ptr<TBRK> form;
};

}  // namespace tabrook::testing

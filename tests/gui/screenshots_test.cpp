// Screenshots of the main window for people to look at: empty, a database open, a table
// selected with its fields and indexes, and the real error box; saved into the build folder.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>

#include "shell/error_trap.h"
#include "shell/show_error.h"
#include "tests/gui/gui_helpers.h"
#include "tests/gui/tbrk_fixture.h"
#include "ui/qt_prompter.h"

namespace tabrook::testing {
namespace {

// Saves pictures of the window and of the error box, and checks that each file exists and holds
// more than 1000 bytes. Pending events are processed before a grab so the picture shows the latest
// state.
QImage grabWindow(TBRK& form) {
    QApplication::processEvents();
    return form.window().grab().toImage();
}

void expectSaved(const std::string& path) {
    // Stops this helper when the file is missing, because file_size would throw.
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_GT(std::filesystem::file_size(path), 1000u) << path;
}

TEST_F(TbrkTest, ScreenshotsOfTheMainWindow) {
    // The empty window needs no sample file, so it is saved before the fixtures are required.
    expectSaved(saveScreenshot(grabWindow(*form), "tbrk_empty"));
    REQUIRE_FIXTURES();
    openFixture("testV1997.mdb");
    expectSaved(saveScreenshot(grabWindow(*form), "tbrk_open"));
    clickTable("Table1");
    clickField(4);
    clickGridCell(form->Grid1, 2, 0);
    expectSaved(saveScreenshot(grabWindow(*form), "tbrk_table"));
}

TEST_F(TbrkTest, ScreenshotOfTheRealErrorBox) {
    ui::QtPrompter real;
    ui::PrompterScope realScope(real);
    std::string shown;
    // Queued before ShowError, which blocks while the box is open: the box's own event loop fires
    // the timer. Accepting the box ends that loop; otherwise the test would hang.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                shown = box->text().toStdString();
                expectSaved(saveScreenshot(box->grab().toImage(), "error_box"));
                box->accept();
                return;
            }
    });
    Err() = {3045, "The file \"shop.mdb\" is already open in another program."};
    ShowError("open database");
    // The real box's text has plain \n line ends, where a scripted prompter receives \r\n.
    EXPECT_EQ(shown, "Please note the following...\nin section open database\n"
                     "The file \"shop.mdb\" is already open in another program.  No.3045");
}

}  // namespace
}  // namespace tabrook::testing

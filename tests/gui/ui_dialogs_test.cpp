// The toolkit layer's dialogs, menus, screen, keystrokes and file services: through the
// scripted prompter, and the real Qt prompter's boxes answered by clicking their buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFontInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "tests/gui/scripted_prompter.h"
#include "tests/support/fixture_files.h"
#include "ui/buttons.h"
#include "ui/file_dialog.h"
#include "ui/files.h"
#include "ui/fonts.h"
#include "ui/form.h"
#include "ui/message_box.h"
#include "ui/qt_prompter.h"
#include "ui/screen.h"
#include "ui/text_box.h"
#include "ui/toolkit_error.h"
#include "ui/twips.h"

namespace tabrook::ui {
namespace {

using tabrook::testing::ScriptedPrompter;

// Checks the services that talk to the user or the system along two paths. In most dialog tests a
// ScriptedPrompter is put in place by a PrompterScope, answers are queued, and the toolkit call
// takes them in order while the script records what was asked. The QtPrompter tests open real
// boxes, whose calls block, so a zero-delay timer must be set beforehand to answer from inside the
// box's own event loop. Fonts, the screen, SendKeys, menus and files are tested directly on Qt
// objects or on files in a temporary folder.
TEST(MessageBoxTest, TitleDefaultsToTheApplicationsAndStyleIsPassedOn) {
    ScriptedPrompter script;
    PrompterScope scope(script);
    // Answers are used in the order they are queued, so Yes goes to the first MsgBox and No to the
    // second. They must be queued before the calls.
    script.answerMessage(mb::Yes);
    script.answerMessage(mb::No);
    EXPECT_EQ(MsgBox("Delete it?", mb::Question + mb::YesNo + mb::DefaultButton2), mb::Yes);
    EXPECT_EQ(MsgBox("Sure?", mb::Exclamation + mb::YesNo, "Remove"), mb::No);
    ASSERT_EQ(script.messages().size(), 2u);
    EXPECT_EQ(script.messages()[0].title, "Tabrook");
    // The flags are added into one number, 292 here, and reach the prompter unchanged. Turning
    // them into icons and buttons is the real prompter's work, tested further down.
    EXPECT_EQ(script.messages()[0].style, 32 + 4 + 256);
    EXPECT_EQ(script.messages()[1].title, "Remove");
}

TEST(MessageBoxTest, InputBoxGivesEmptyTextOnCancel) {
    ScriptedPrompter script;
    PrompterScope scope(script);
    script.answerInput("New name");
    script.answerInput(std::nullopt);
    EXPECT_EQ(InputBox("Table name?"), "New name");
    // The script answers nullopt for a cancelled box, and InputBox turns that into empty text, so
    // a caller tests for empty text and needs no error handling.
    EXPECT_EQ(InputBox("Table name?", "Rename"), "");
    EXPECT_EQ(script.prompts()[0].title, "Tabrook");
    EXPECT_EQ(script.prompts()[1].title, "Rename");
}

// Runs `act` on the first message box that opens, from inside its own event loop.
void onNextMessageBox(std::function<void(QMessageBox&)> act) {
    // A zero-delay timer fires as soon as an event loop runs, and here that is the loop of the box
    // opened next. Call this before opening the box, as opening blocks. The action is copied into
    // the timer because this function returns before it runs; whatever the action holds by
    // reference must live until then.
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                // The action has to close the box, since the blocked messageBox call returns only
                // after that.
                act(*box);
                return;
            }
        // Reached when no visible message box was found, so the test fails with a clear message.
        ADD_FAILURE() << "no message box opened";
    });
}

TEST(QtPrompterTest, StyleCodesGiveIconButtonsDefaultAndAnswers) {
    QtPrompter real;
    // One row gives a style, what the box must show for it, the button to click and the number
    // expected back. In 48 + 4 + 256 the parts give the warning icon, Yes and No buttons, and the
    // second button, No, as default. The last row clicks Yes while No is the default, which proves
    // that the answer follows the click. OK gives 1, Yes 6 and No 7.
    struct Case {
        int style;
        QMessageBox::Icon icon;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::StandardButton click;
        int answer;
    } cases[] = {
        {16, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, 1},
        {64, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok, 1},
        {32 + 4, QMessageBox::Question, QMessageBox::Yes, QMessageBox::Yes, 6},
        {48 + 4 + 256, QMessageBox::Warning, QMessageBox::No, QMessageBox::No, 7},
        {32 + 4 + 256, QMessageBox::Question, QMessageBox::No, QMessageBox::Yes, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        std::string text;
        // Holding c and text by reference is sound here, because messageBox does not return until
        // this action has clicked a button.
        onNextMessageBox([&](QMessageBox& box) {
            EXPECT_EQ(box.icon(), c.icon);
            EXPECT_EQ(box.windowTitle(), "Tabrook");
            ASSERT_NE(box.defaultButton(), nullptr);
            EXPECT_EQ(box.standardButton(box.defaultButton()), c.defaultButton);
            text = box.text().toStdString();
            box.button(c.click)->click();
        });
        EXPECT_EQ(real.messageBox({"Line one\r\nLine two", c.style, "Tabrook"}), c.answer);
        // The text was copied while the box was open. Carriage return and line feed pairs must
        // arrive as single line feeds.
        EXPECT_EQ(text, "Line one\nLine two");
    }
}

TEST(FileDialogTest, CancelRaises32755AndAChoiceFillsNameAndTitle) {
    ScriptedPrompter script;
    PrompterScope scope(script);
    CommonDialog dialog;
    dialog.DialogTitle = "Open Database";
    dialog.DefaultExt = "mdb";
    dialog.Filter = "Databases (*.mdb)|*.mdb";
    script.answerFile(std::nullopt);
    // Cancelling is reported as an error and not as a return value, so each caller of ShowOpen
    // must be ready to catch it.
    try {
        dialog.ShowOpen();
        FAIL() << "cancelling must raise";
    } catch (const ToolkitError& e) {
        EXPECT_EQ(e.number, 32755);
    }
    script.answerFile("/data/folder/Shop.mdb");
    dialog.ShowOpen();
    EXPECT_EQ(dialog.FileName, "/data/folder/Shop.mdb");
    EXPECT_EQ(dialog.FileTitle, "Shop.mdb");
    script.answerFile("/data/folder/Orders");  // no such file and no extension: the default one
    dialog.ShowOpen();
    EXPECT_EQ(dialog.FileTitle, "Orders.mdb");
    // The prompter gets the filter in its original form, with bars; the Qt form is made by
    // qtNameFilters.
    EXPECT_EQ(script.prompts()[0].file.filter, "Databases (*.mdb)|*.mdb");
    // The filter is a list of description and pattern pairs parted by bars. A description that
    // already names its pattern is kept as it is, while "All" gets "(*.*)" added, so no pattern
    // shows twice.
    EXPECT_EQ(qtNameFilters("Databases (*.mdb)|*.mdb|All|*.*"), "Databases (*.mdb);;All (*.*)");
}

TEST(QtPrompterTest, OpenDialogShowsTitleFolderAndFilterAndGivesTheChoice) {
    tabrook::testing::TempDir dir;
    const std::string chosen = dir.file("shop.mdb");
    std::ofstream(chosen) << "x";
    QtPrompter real;
    for (bool accept : {true, false}) {
        // Set before openFile for the same reason as with message boxes: the call blocks, and the
        // timer then runs inside the dialog's loop, where the captured locals are still alive.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                    EXPECT_EQ(dialog->windowTitle(), "Open Database");
                    // Both sides are compared as paths, so the test does not depend on how the
                    // folder is spelled as text.
                    EXPECT_EQ(std::filesystem::path(dialog->directory().absolutePath().toStdString()),
                              dir.path());
                    EXPECT_EQ(dialog->nameFilters(), QStringList{"Databases (*.mdb)"});
                    EXPECT_EQ(dialog->defaultSuffix(), "mdb");
                    if (!accept) return dialog->reject();
                    dialog->selectFile(QString::fromStdString(chosen));
                    // QFileDialog::accept is protected, so it is called by name through Qt's
                    // meta-object system. The file has to be selected before this.
                    QMetaObject::invokeMethod(dialog, "accept");
                    return;
                }
            ADD_FAILURE() << "no file dialog opened";
        });
        const auto answer = real.openFile({"Open Database", "mdb", "Databases (*.mdb)|*.mdb", 1,
                                           dir.path().string(), ""});
        if (accept) {
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(*answer, chosen);
        } else {
            // A rejected dialog gives an empty optional, which the caller can tell from any file
            // name.
            EXPECT_FALSE(answer.has_value());
        }
    }
}

TEST(FontsTest, DesignFacesResolveToInstalledFreeFaces) {
    EXPECT_EQ(fontFamilyFor("MS Sans Serif"), "Liberation Sans");
    EXPECT_EQ(fontFamilyFor("Times New Roman"), "Liberation Serif");
    // A face with no known replacement keeps its own name.
    EXPECT_EQ(fontFamilyFor("Some Face"), "Some Face");
    const QFont sans = designFont("MS Sans Serif", 8.25, true);
    // QFontInfo reports the font actually used, while QFont would only repeat the name that was
    // asked for. The check therefore fails if the face is not installed.
    EXPECT_EQ(QFontInfo(sans).family(), "Liberation Sans") << "is fonts-liberation installed?";
    EXPECT_TRUE(QFontInfo(sans).bold());
    EXPECT_EQ(QFontInfo(designFont("Times New Roman", 12, false)).family(), "Liberation Serif");
    // Widgets that name the design's face get the stand-in too.
    EXPECT_EQ(QFontInfo(QFont("MS Sans Serif")).family(), "Liberation Sans");
}

TEST(ScreenTest, SizeInTwipsAndTheHourglass) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Half a twip is allowed for rounding to whole twips. At 96 dpi a screen 1920 pixels wide is
    // 28800 twips.
    EXPECT_NEAR(Screen::Width(), screen.width() * 1440.0 / logicalDpi(), 0.5);
    EXPECT_NEAR(Screen::Height(), screen.height() * 1440.0 / logicalDpi(), 0.5);
    Screen::setMousePointer(pointer::Hourglass);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Qt keeps override cursors on a stack. If the second call pushed another one, the single
    // Default below would uncover the first and the wait cursor would stay.
    Screen::setMousePointer(pointer::Hourglass);  // twice is still one hourglass
    Screen::setMousePointer(pointer::Default);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Screen::MousePointer(), 0);
    EXPECT_THROW(Screen::setMousePointer(3), ToolkitError);
}

TEST(ScreenTest, BeepGoesThroughThePrompter) {
    ScriptedPrompter script;
    PrompterScope scope(script);
    Beep();
    Beep();
    EXPECT_EQ(script.beeps(), 2);
}

TEST(SendKeysTest, TabMovesTheFocusToTheNextControl) {
    Form form("F");
    auto& first = form.add<TextBox>("tName");
    auto& second = form.add<TextBox>("tSize");
    first.Move(0, 0, 2000, 300);
    second.Move(0, 400, 2000, 300);
    form.Show();
    form.window().activateWindow();
    first.SetFocus();
    // Activation and focus changes may arrive as events, so they are handled before the focus is
    // read. The check after this is an ASSERT because the Tab key starts from the focused control.
    QApplication::processEvents();
    ASSERT_EQ(form.ActiveControl(), &first);
    EXPECT_EQ(form.ActiveControl()->Kind(), "TextBox");
    // A name in braces stands for a key, while plain text such as "ok" is typed as characters into
    // the control with the focus.
    SendKeys("{Tab}");
    EXPECT_EQ(form.ActiveControl(), &second);
    SendKeys("ok");
    EXPECT_EQ(second.Text(), "ok");
}

TEST(SendKeysTest, TabFollowsTabIndexAndSkipsHiddenControls) {
    Form form("RecView");
    auto& a = form.add<TextBox>("tValue(0)");
    auto& b = form.add<TextBox>("tValue(1)");
    auto& c = form.add<TextBox>("tValue(2)");
    // Character 7 of "tValue(0)" is the digit, so the boxes stand 400 twips apart in the order 0,
    // 1, 2.
    for (auto* box : {&a, &b, &c}) box->Move(0, 400 * (box->Name()[7] - '0'), 2000, 300);
    // The tab order becomes b, c, a, which differs from both the order of adding and the order on
    // screen, so Tab can only pass by following TabIndex.
    a.setTabIndex(2);
    b.setTabIndex(0);
    c.setTabIndex(1);
    form.Show();
    form.window().activateWindow();
    b.SetFocus();
    QApplication::processEvents();
    SendKeys("{Tab}");
    EXPECT_EQ(form.ActiveControl(), &c);
    SendKeys("{Tab}");
    EXPECT_EQ(form.ActiveControl(), &a);
    // A box loaded while the form is shown starts hidden and takes no focus until made visible.
    auto& d = form.add<TextBox>("tValue(3)");
    d.setTabIndex(3);
    EXPECT_FALSE(d.Visible());
    // From a, the next index is 3, but d is still hidden. Tab must pass over it and wrap to b,
    // which has index 0.
    SendKeys("{Tab}");
    EXPECT_EQ(form.ActiveControl(), &b);
    d.setVisible(true);
    a.SetFocus();
    SendKeys("{Tab}");
    EXPECT_EQ(form.ActiveControl(), &d);
}

TEST(MenuTest, DropDownEventRunsBeforeTheMenuOpensAndItemsClick) {
    Form form("F");
    Menu& menu = form.addMenu("DbMenu", "&Database");
    MenuItem& open = menu.addItem("Open_Op", "Open Database..");
    Menu& sub = menu.addMenu("Print_Op", "Print Table Structures");
    MenuItem& one = sub.addItem("opPrintOne", "Current Table");
    int dropDowns = 0, opens = 0;
    // The handler runs before the menu opens, which lets a program enable or disable items to suit
    // its current state. Here it disables an item in the submenu.
    menu.Click = [&] {
        ++dropDowns;
        one.setEnabled(false);
    };
    open.Click = [&] { ++opens; };
    form.Show();
    QMenuBar* bar = form.window().menuBar();
    // The click lands in the middle of this menu's entry on the menu bar, so the menu opens as it
    // would for a user.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu.menu()->menuAction()).center());
    EXPECT_EQ(dropDowns, 1);
    EXPECT_TRUE(menu.menu()->isVisible());
    EXPECT_FALSE(one.Enabled());
    menu.menu()->hide();
    open.action()->trigger();
    EXPECT_EQ(opens, 1);
    open.setEnabled(false);
    open.action()->trigger();  // a disabled item does nothing
    EXPECT_EQ(opens, 1);
    // The form finds a submenu by name although it was added to another menu, and the outer menu
    // finds an item that sits in its submenu.
    EXPECT_EQ(form.menu("Print_Op"), &sub);
    EXPECT_EQ(menu.item("opPrintOne"), &one);
    EXPECT_EQ(open.Caption(), "Open Database..");
}

TEST(MenuTest, PopupMenuRunsTheChosenItem) {
    ScriptedPrompter script;
    PrompterScope scope(script);
    Form form("F");
    Menu& popup = form.addMenu("PopUp", "Pop");
    // Hiding the menu keeps it off the menu bar but must not stop PopupMenu from using it.
    popup.setVisible(false);
    MenuItem& portrait = popup.addItem("opPortrait", "Portrait");
    int printed = 0;
    portrait.Click = [&] { ++printed; };
    // Only one choice is queued, so the second PopupMenu call gets none and must run no handler.
    script.choosePopupItem("opPortrait");
    form.PopupMenu(popup);
    EXPECT_EQ(printed, 1);
    form.PopupMenu(popup);  // nothing chosen
    EXPECT_EQ(printed, 1);
}

// A small dialog shared by the two modal tests. OK copies the typed name into saved and then
// unloads the form, which ends ShowModal; the tests read saved afterwards from the object, which
// outlives its window.
class ModalForm : public Form {
public:
    // The Form base is built first, so add can already be used to bind the two references.
    ModalForm() : Form("AddIdx"), name(add<TextBox>("tName")), ok(add<CommandButton>("OK_Btn", "OK")) {
        ok.Click = [this] {
            // The text is taken before Unload, while the form and its controls are still loaded.
            saved = name.Text();
            Unload();
        };
    }
    // The references point to controls created by add and are public so that a test can type into
    // and click the real widgets.
    TextBox& name;
    CommandButton& ok;
    std::string saved;
    // Set by Form_Load, to prove that showing the form ran its load event.
    bool loadedOnce = false;

protected:
    void Form_Load() override { loadedOnce = true; }
};

TEST(ModalTest, ScriptedStepActsOnTheRealControlsOfAModalWindow) {
    ScriptedPrompter script;
    PrompterScope scope(script);
    ModalForm dialog;
    // The step is queued now and runs during ShowModal, when the window is already visible. It
    // must end by unloading the form, which its click on OK does.
    script.onModal([](Form& form) {
        // The cast is valid because the only form shown modally in this test is the ModalForm
        // above.
        auto& f = static_cast<ModalForm&>(form);
        EXPECT_TRUE(f.window().isVisible());
        f.name.SetFocus();
        QTest::keyClicks(f.name.widget(), "ByName");
        QTest::mouseClick(f.ok.button(), Qt::LeftButton);
    });
    dialog.ShowModal();
    EXPECT_TRUE(dialog.loadedOnce);
    EXPECT_TRUE(dialog.IsUnloaded());
    EXPECT_EQ(dialog.saved, "ByName");
    // An unused step would mean that the modal window never reached the script.
    EXPECT_TRUE(script.allUsed());
}

TEST(ModalTest, QtPrompterWaitsUntilTheWindowUnloads) {
    ModalForm dialog;
    // No PrompterScope is set here, so ShowModal waits in a real event loop, and the timer acts
    // from inside it.
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(dialog.window().windowModality(), Qt::ApplicationModal);
        dialog.name.setText("typed");
        dialog.ok.button()->click();
    });
    dialog.ShowModal();
    // ShowModal must not return before the OK handler has run, so the text is already there.
    EXPECT_EQ(dialog.saved, "typed");
    EXPECT_FALSE(dialog.window().isVisible());
}

TEST(FilesTest, ExistsLengthDeleteAndRename) {
    tabrook::testing::TempDir dir;
    const std::string a = dir.file("a.mdb"), b = dir.file("b.mdb");
    std::ofstream(a) << "12345";
    EXPECT_TRUE(FileExists(a));
    EXPECT_FALSE(FileExists(b));
    EXPECT_FALSE(FileExists(dir.path().string()));  // a folder is no file
    EXPECT_FALSE(FileExists(""));
    EXPECT_EQ(FileLen(a), 5);
    Name(a, b);
    EXPECT_FALSE(FileExists(a));
    EXPECT_EQ(FileLen(b), 5);
    // Makes a again after the rename, so that both names exist for the first error case.
    std::ofstream(a) << "x";
    // Each call is wrapped in a function so that one loop can run them all and compare error
    // numbers: 58 when the new name is already taken, 53 when the file to act on is missing.
    struct Case {
        std::function<void()> call;
        int number;
    } cases[] = {
        {[&] { Name(a, b); }, 58},
        {[&] { Name(dir.file("none"), dir.file("other")); }, 53},
        {[&] { FileLen(dir.file("none")); }, 53},
        {[&] { Kill(dir.file("none")); }, 53},
    };
    for (auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "expected error " << c.number;
        } catch (const ToolkitError& e) {
            EXPECT_EQ(e.number, c.number);
        }
    }
    // The refused rename must have left b in place, so there is still a file to delete.
    Kill(b);
    EXPECT_FALSE(FileExists(b));
}

}  // namespace
}  // namespace tabrook::ui

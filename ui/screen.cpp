// Screen, program folder, beep and SendKeys.
#include "ui/screen.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>

#include "ui/prompter.h"
#include "ui/toolkit_error.h"
#include "ui/twips.h"

namespace tabrook::ui {
namespace {
// Offers the primary screen's size in twips, the mouse pointer, the program's folder, a beep and
// typed keys. currentPointer mirrors whether this code has an override cursor in place, and
// setMousePointer must keep the two in step. SendKeys delivers key events directly to the focused
// widget, so each key has been handled before the next is sent.
int currentPointer = pointer::Default;

void sendKey(int key, const QString& text) {
    QWidget* target = QApplication::focusWidget();
    if (!target) return;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    // The press may have moved the focus, as Tab does, so the release goes to the widget focused
    // now, or to the first one if none is.
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : target, &release);
}
}  // namespace

double Screen::Width() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? pixelsToTwips(screen->geometry().width()) : 0;
}

double Screen::Height() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? pixelsToTwips(screen->geometry().height()) : 0;
}

int Screen::MousePointer() { return currentPointer; }

void Screen::setMousePointer(int pointer) {
    if (pointer != pointer::Default && pointer != pointer::Hourglass)
        throw ToolkitError(uierr::InvalidPropertyValue, "unknown mouse pointer " + std::to_string(pointer));
    // Qt stacks override cursors: without this return, setting the hourglass twice would need two
    // restores.
    if (pointer == currentPointer) return;
    if (pointer == pointer::Hourglass)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    currentPointer = pointer;
}

std::string AppPath() { return QCoreApplication::applicationDirPath().toStdString(); }

void Beep() { prompter().beep(); }

void SendKeys(const std::string& keys) {
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys.compare(i, 5, "{Tab}") == 0 || keys.compare(i, 5, "{TAB}") == 0) {
            sendKey(Qt::Key_Tab, "\t");
            // Skips four of the five characters of the token; the loop's own step takes the fifth.
            i += 4;
        } else {
            const QString ch = QString(QChar(static_cast<unsigned char>(keys[i])));
            sendKey(0, ch);
        }
    }
}

}  // namespace tabrook::ui

// KeyPreview: an application event filter that hands a form the key presses meant for it, once
// each: to the focused widget when it lies in the form, else to the form's window.
#include "ui/key_preview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "ui/form.h"

namespace tabrook::ui {

int keyCodeOf(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
            return 9;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Space:
            return 32;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Left:
            return 37;
        case Qt::Key_Up:
            return 38;
        case Qt::Key_Right:
            return 39;
        case Qt::Key_Down:
            return 40;
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return 46;
        default:
            break;
    }
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return qtKey;  // Qt's codes for digits and letters are their upper-case ASCII codes
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return 112 + (qtKey - Qt::Key_F1);
    return 0;
}

KeyPreview::KeyPreview(Form& form, std::function<void(int& keyCode)> keyDown)
    : form_(form), keyDown_(std::move(keyDown)) {
    qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview() {
    qApp->removeEventFilter(this);
}

bool KeyPreview::eventFilter(QObject* receiver, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !keyDown_) return false;
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || widget->window() != &form_.window()) return false;
    // A key a widget ignores travels on to its parents: take only its first delivery.
    QWidget* focus = QApplication::focusWidget();
    const bool focusInForm = focus && focus->window() == &form_.window();
    if (focusInForm ? widget != focus : widget != &form_.window()) return false;
    int keyCode = keyCodeOf(static_cast<QKeyEvent*>(event)->key());
    if (keyCode == 0) return false;
    keyDown_(keyCode);
    return keyCode == 0;
}

}  // namespace tabrook::ui

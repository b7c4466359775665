// TextBox over QLineEdit or QPlainTextEdit; typing is filtered before it reaches the widget,
// because Qt's own maxLength would also cut text set by the program.
#include "ui/text_box.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QKeySequence>

#include "ui/form.h"

namespace tabrook::ui {

// Wraps a single-line or a multi-line Qt editor behind one interface; the constructor sets either
// line_ or plain_, and the methods branch on line_. The filter sees the widget's events first: key
// presses go to filterKey, which consults the KeyPress handler and the length limit and returns
// true to drop the key, while key releases and focus loss are reported and passed on. Text set by
// the program bypasses the limit. Change follows the widget's own signal, so it is raised for
// typing and for setText alike.
class TextBox::Filter : public QObject {
public:
    explicit Filter(TextBox& box) : box_(box) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress: return box_.filterKey(static_cast<QKeyEvent&>(*event));
            case QEvent::KeyRelease:
                // A held key produces repeated releases; skipping them reports KeyUp once, when
                // the key is really let go.
                if (box_.KeyUp && !static_cast<QKeyEvent&>(*event).isAutoRepeat())
                    box_.KeyUp(static_cast<QKeyEvent&>(*event).key());
                return false;
            case QEvent::FocusOut:
                if (box_.LostFocus) box_.LostFocus();
                return false;
            default: return false;
        }
    }

private:
    TextBox& box_;
};

TextBox::TextBox(Form& form, const std::string& name, bool multiLine)
    : Control(form, name,
              multiLine ? static_cast<QWidget*>(new QPlainTextEdit(&form.surface()))
                        : static_cast<QWidget*>(new QLineEdit(&form.surface()))),
      filter_(std::make_unique<Filter>(*this)) {
    widget_->setObjectName(QString::fromStdString(name));
    if (multiLine) {
        plain_ = static_cast<QPlainTextEdit*>(widget_);
        plain_->installEventFilter(filter_.get());
        // Change is tested at each signal, so a handler can be assigned or removed after
        // construction.
        QObject::connect(plain_, &QPlainTextEdit::textChanged, [this] {
            if (Change) Change();
        });
    } else {
        line_ = static_cast<QLineEdit*>(widget_);
        line_->installEventFilter(filter_.get());
        QObject::connect(line_, &QLineEdit::textChanged, [this] {
            if (Change) Change();
        });
    }
}

// The form deletes its widgets before the wrappers; a deleted filter leaves its widget's list.
TextBox::~TextBox() = default;

std::string TextBox::Text() const {
    return (line_ ? line_->text() : plain_->toPlainText()).toStdString();
}

void TextBox::setText(const std::string& text) {
    const QString value = QString::fromStdString(text);
    if (line_)
        line_->setText(value);
    else
        plain_->setPlainText(value);
}

int TextBox::length() const { return line_ ? line_->text().size() : plain_->toPlainText().size(); }

// Returns how many characters still fit, or -1 for no limit. Selected text counts as free because
// typing replaces it: limit 10, length 10 and 3 selected leave 3. Text set by the program may
// exceed the limit, and the result then stops at 0.
int TextBox::room(int selected) const {
    if (maxLength_ <= 0) return -1;
    return std::max(0, maxLength_ - (length() - selected));
}

bool TextBox::filterKey(QKeyEvent& event) {
    // Comes first because the paste shortcut carries no printable text and would otherwise reach
    // the widget without a length check.
    if (event.matches(QKeySequence::Paste)) return filterPaste();
    const QString typed = event.text();
    if (typed.isEmpty() || !typed[0].isPrint()) {
        // Of the keys without printable text only Return, Enter and Backspace are offered to the
        // handler, as 13 and 8; setting the key to 0 drops it.
        if (KeyPress && (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter ||
                         event.key() == Qt::Key_Backspace)) {
            int key = event.key() == Qt::Key_Backspace ? 8 : 13;
            KeyPress(key);
            if (key == 0) return true;
        }
        const bool newLine = plain_ && (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter);
        // Of these keys only a line break in the multi-line box takes up room, so Backspace and
        // the arrow keys still work when the box is full.
        return newLine && room(plain_->textCursor().selectedText().size()) == 0;
    }
    const int selected = line_ ? line_->selectedText().size()
                               : plain_->textCursor().selectedText().size();
    if (KeyPress) {
        int key = typed[0].unicode();
        KeyPress(key);
        if (key == 0) return true;
        if (key != typed[0].unicode()) {  // the handler typed another character instead
            // The replacement is inserted by the program, which skips the check at the end of this
            // method, so the limit is applied here. Returning true then keeps the original
            // character out.
            if (room(selected) == 0) return true;
            const QString replaced(QChar(static_cast<char16_t>(key)));
            if (line_)
                line_->insert(replaced);
            else
                plain_->insertPlainText(replaced);
            return true;
        }
    }
    return room(selected) == 0;  // true drops the key
}

bool TextBox::filterPaste() {
    QString pasted = QApplication::clipboard()->text();
    const int selected = line_ ? line_->selectedText().size()
                               : plain_->textCursor().selectedText().size();
    const int allowed = room(selected);
    // With limit 10, 8 characters and no selection, "abcd" is cut to "ab"; -1 leaves the text
    // whole.
    if (allowed >= 0) pasted = pasted.left(allowed);
    if (line_)
        line_->insert(pasted);
    else
        plain_->insertPlainText(pasted);
    // The text is already in, so the event must be dropped or the widget would paste it a second
    // time.
    return true;
}

}  // namespace tabrook::ui

// TextBox: one line or several. MaxLength limits what the user types or pastes, never the text
// the program puts in. Events: Change (any change of the text), KeyPress (the typed character,
// which the handler may set to 0 to drop it), KeyUp (a key released) and LostFocus.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>
#include <memory>

#include "ui/control.h"

namespace tabrook::ui {

class TextBox : public Control {
public:
    TextBox(Form& form, const std::string& name, bool multiLine = false);
    ~TextBox() override;
    std::string Kind() const override { return "TextBox"; }

    std::string Text() const override;
    void setText(const std::string& text) override;
    // 0: no limit.
    int MaxLength() const { return maxLength_; }
    void setMaxLength(int length) { maxLength_ = length; }
    bool MultiLine() const { return plain_ != nullptr; }

    std::function<void()> Change;
    std::function<void(int& keyAscii)> KeyPress;
    // The released key's Qt key code.
    std::function<void(int keyCode)> KeyUp;
    std::function<void()> LostFocus;

    QLineEdit* lineEdit() const { return line_; }
    QPlainTextEdit* plainEdit() const { return plain_; }

private:
    class Filter;
    int length() const;
    // Characters still allowed by MaxLength when `selected` of them are replaced; -1 unlimited.
    int room(int selected) const;
    bool filterKey(QKeyEvent& event);
    bool filterPaste();

    QLineEdit* line_ = nullptr;
    QPlainTextEdit* plain_ = nullptr;
    std::unique_ptr<Filter> filter_;
    int maxLength_ = 0;
};

}  // namespace tabrook::ui

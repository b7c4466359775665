// KeyPreview: a form's key-down event, seen before the control that has the focus. The handler
// gets the key code (33 Page Up, 34 Page Down, 27 Escape, 13 Enter, letters upper-case, ...);
// setting it to 0 swallows the key so the control never sees it.
#pragma once

#include <QObject>
#include <functional>

namespace tabrook::ui {

class Form;

class KeyPreview : public QObject {
  public:
    KeyPreview(Form& form, std::function<void(int& keyCode)> keyDown);
    ~KeyPreview() override;
    KeyPreview(const KeyPreview&) = delete;
    KeyPreview& operator=(const KeyPreview&) = delete;

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

  private:
    Form& form_;
    std::function<void(int& keyCode)> keyDown_;
};

// The key code of a Qt key (0 for keys without one).
int keyCodeOf(int qtKey);

}  // namespace tabrook::ui

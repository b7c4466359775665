// QtPrompter: the program's prompter, with Qt's message box, input dialog, file dialog, pop-up
// menus, the system beep and a local event loop for modal windows.
#pragma once

#include <QString>

#include "ui/prompter.h"

namespace tabrook::ui {

class QtPrompter : public Prompter {
public:
    int messageBox(const MessageRequest& request) override;
    std::optional<std::string> inputBox(const InputRequest& request) override;
    std::optional<std::string> openFile(const FileRequest& request) override;
    MenuItem* popupMenu(Menu& menu) override;
    void beep() override;
    void showModal(Form& form) override;
};

// "Databases (*.mdb)|*.mdb|All (*.*)|*.*" to Qt's ";;"-separated name filters.
QString qtNameFilters(const std::string& filter);

}  // namespace tabrook::ui

// MsgBox and InputBox through the installed prompter.
#include "ui/message_box.h"

#include "ui/prompter.h"

namespace tabrook::ui {

// Passes message and input requests to the current prompter, putting the application's title in
// place of an empty one; a cancelled input box gives the same empty string as an empty answer.
const std::string& AppTitle() {
    static const std::string title = "Tabrook";
    return title;
}

int MsgBox(const std::string& prompt, int style, const std::string& title) {
    return prompter().messageBox({prompt, style, title.empty() ? AppTitle() : title});
}

std::string InputBox(const std::string& prompt, const std::string& title,
                     const std::string& defaultText) {
    return prompter().inputBox({prompt, title.empty() ? AppTitle() : title, defaultText}).value_or("");
}

}  // namespace tabrook::ui

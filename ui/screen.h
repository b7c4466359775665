// The screen (size in twips, the mouse pointer: 11 hourglass, 0 normal), the application's own
// folder, the beep and typed keystrokes ("{Tab}" moves the focus on).
#pragma once

#include <string>

namespace tabrook::ui {

namespace pointer {
constexpr int Default = 0;
constexpr int Hourglass = 11;
}  // namespace pointer

class Screen {
public:
    static double Width();
    static double Height();
    static int MousePointer();
    static void setMousePointer(int pointer);
};

// The folder of the running program.
std::string AppPath();
void Beep();
// Types keys into the focused control: plain characters and "{Tab}".
void SendKeys(const std::string& keys);

}  // namespace tabrook::ui

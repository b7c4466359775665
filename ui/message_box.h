// Message box and input box with the standard style codes: icon 16 critical, 32 question,
// 48 exclamation, 64 information; +4 Yes/No; +256 second button default. Answer 6 is Yes.
// A box without a title shows the application's title.
#pragma once

#include <string>

namespace tabrook::ui {

namespace mb {
constexpr int OkOnly = 0;
constexpr int OkCancel = 1;
constexpr int YesNoCancel = 3;
constexpr int YesNo = 4;
constexpr int Critical = 16;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int Information = 64;
constexpr int DefaultButton2 = 256;
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Yes = 6;
constexpr int No = 7;
}  // namespace mb

// The application's title ("Tabrook"), shown by boxes that have none of their own.
const std::string& AppTitle();

int MsgBox(const std::string& prompt, int style = 0, const std::string& title = "");
// The typed text; the empty string when cancelled.
std::string InputBox(const std::string& prompt, const std::string& title = "",
                     const std::string& defaultText = "");

}  // namespace tabrook::ui

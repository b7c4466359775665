// The toolkit's run-time error: a number and a text, raised by controls, dialogs and the file
// services (32755 for a cancelled file dialog, 53 for a missing file, ...).
#pragma once

#include <exception>
#include <string>

namespace tabrook::ui {

struct ToolkitError : std::exception {
    ToolkitError(int number, std::string text) : number(number), text(std::move(text)) {}
    const char* what() const noexcept override { return text.c_str(); }

    int number;
    std::string text;
};

namespace uierr {
constexpr int InvalidCall = 5;
constexpr int SubscriptOutOfRange = 9;
constexpr int FileNotFound = 53;
constexpr int FileAlreadyExists = 58;
constexpr int PathFileAccess = 75;
constexpr int InvalidPropertyValue = 380;
constexpr int CancelSelected = 32755;
}  // namespace uierr

}  // namespace tabrook::ui

// EnableTagged, ClearTagged and EnterAsTab over a form's walk of its controls.
#include "records/tagged_controls.h"

#include <algorithm>
#include <cctype>

#include "shell/error_trap.h"
#include "ui/colors.h"
#include "ui/screen.h"
#include "ui/text_box.h"

namespace tabrook {
namespace {

// Finds controls by a word in their tag and acts on them, so a window steers groups of controls
// through tags instead of lists. Both walks go through TagHolds, which upper-cases tag and word
// here before searching. Enter handling works apart from the tags, on the active control alone.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

bool TagHolds(const std::string& tag, const std::string& word) {
    // The match is a substring, so a box tagged "Field Clr" answers to both "Field" and "Clr".
    return upper(tag).find(upper(word)) != std::string::npos;
}

void EnableTagged(ui::Form& window, const std::string& word, bool on) {
    for (int i = 0; i < window.ControlCount(); ++i) {
        ui::Control& control = window.Controls(i);
        if (!TagHolds(control.Tag(), word)) continue;
        control.setBackColor(on ? ui::color::White : ui::color::SystemGrayText);
        control.setEnabled(on);
    }
}

void ClearTagged(ui::Form& window, const std::string& word) {
    for (int i = 0; i < window.ControlCount(); ++i) {
        ui::Control& control = window.Controls(i);
        if (control.Kind() == "TextBox" && TagHolds(control.Tag(), word)) control.setText("");
    }
}

void EnterAsTab(ui::Form& window, int& keyAscii) {
    Trap("n/a", [&] {
        ui::Control* active = window.ActiveControl();
        // The kind is tested before the cast, which is valid only for a text box. A multi-line box
        // keeps its Enter as a line break.
        if (active && active->Kind() == "TextBox" &&
            !static_cast<ui::TextBox*>(active)->MultiLine()) {
            ui::SendKeys("{Tab}");
            keyAscii = 0;
        }
    });
    Trap("n/a", [&] {
        ui::Control* active = window.ActiveControl();
        if (active && active->Kind() == "ComboBox") {
            ui::SendKeys("{Tab}");
            keyAscii = 0;
        }
    });
}

}  // namespace tabrook

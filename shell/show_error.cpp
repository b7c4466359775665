// ShowError: builds the box's text in MsgText, beeps, shows the information box.
#include "shell/show_error.h"

#include "shell/app_state.h"
#include "shell/error_trap.h"
#include "ui/message_box.h"
#include "ui/screen.h"

namespace tabrook {

void ShowError(const std::string& section) {
    AppState.MsgText = "Please note the following...\r\nin section " + section + "\r\n";
    ui::Beep();
    ui::MsgBox(AppState.MsgText + Err().Description + "  No." + std::to_string(Err().Number),
               ui::mb::Information, "TBRK Message");
}

}  // namespace tabrook

// RecView's navigation buttons (First, Last, PgUp, PgDn, with the beep at either end) and keys:
// Page Up and Page Down anywhere, Escape closing the add panel or the window, Enter as Tab.
#include "records/rec_view.h"
#include "records/tagged_controls.h"
#include "shell/error_trap.h"
#include "ui/screen.h"
#include "ui/text_box_locked.h"

namespace tabrook {
namespace {

constexpr int kKeyEscape = 27;
constexpr int kKeyPageUp = 33;
constexpr int kKeyPageDown = 34;
constexpr int kKeyEnter = 13;

}  // namespace

void RecView::First_Btn_Click() {
    const std::string section = "first btn";
    Trap(section, [&] {
        if (!Rs->Eof() && !Rs->Bof()) Rs->MoveFirst();
    });
    Trap(section, [&] { ShowRecord(); });
}

void RecView::Last_Btn_Click() {
    Trap("last btn", [&] {
        if (!Rs->Eof() && !Rs->Bof()) {
            Rs->MoveLast();
            ShowRecord();
        }
    });
}

void RecView::PgUp_Btn_Click() {
    Trap("page up", [&] {
        if (Rs->Bof()) return;
        Rs->MovePrevious();
        if (Rs->Bof()) {
            ui::Beep();
            Rs->MoveNext();
        }
        ShowRecord();
    });
}

void RecView::PgDn_Btn_Click() {
    Trap("page down", [&] {
        if (Rs->Eof()) return;
        Rs->MoveNext();
        if (Rs->Eof()) {
            ui::Beep();
            Rs->MovePrevious();
        }
        ShowRecord();
    });
}

void RecView::Form_KeyDown(int& keyCode) {
    Trap("key down", [&] {
        switch (keyCode) {
            case kKeyPageDown:
                PgDn_Btn_Click();
                keyCode = 0;
                break;
            case kKeyPageUp:
                PgUp_Btn_Click();
                keyCode = 0;
                break;
            case kKeyEscape:
                if (paAddNo.Visible())
                    paAddNo.setVisible(false);
                else
                    Unload();
                break;
            default:
                break;
        }
    });
}

void RecView::tValue_KeyPress(int index, int& keyAscii) {
    if (keyAscii == kKeyEnter) EnterAsTab(*this, keyAscii);
    // A locked box takes no typing, so it cannot make the record worth updating.
    if (keyAscii > 31 && keyAscii < 127 && !ui::Locked(*tValue[index])) Update_Btn.setEnabled(true);
}

}  // namespace tabrook

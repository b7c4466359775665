// RecView's editing: Add (a new record's empty boxes), Update (the boxes written into the current
// or a new record by WriteFields, then shown as stored) and Remove (after a confirmation).
#include "records/box_text.h"
#include "records/rec_view.h"
#include "shell/app_state.h"
#include "shell/error_trap.h"
#include "ui/message_box.h"

namespace tabrook {

void RecView::Add_Btn_Click() {
    Trap("add btn", [&] { SetMode(3); });
}

void RecView::WriteFields() {
    const Fields fields = Rs->Fields();
    for (int i = 0; i < FieldCount(); ++i) {
        // In mode 2 a box the user left alone keeps the stored value exactly.
        if (!boxEdited(i)) continue;
        const std::string text = tValue[i]->Text();
        try {
            const auto value = BoxValueFor(fieldTypes_[i], fieldAttributes_[i], text,
                                           tValue[i]->Enabled(), fieldNames_[i]);
            if (value) fields[i].SetValue(*value);
        } catch (const std::exception&) {
            RecordCurrentException();
            ui::MsgBox(
                "Error " + Err().Description + "\r\nItem " + text + " No. " + std::to_string(i),
                ui::mb::OkOnly);
        }
    }
}

void RecView::Update_Btn_Click() {
    const std::string section = "update btn";
    Trap(section, [&] {
        if (ViewMode == 3)
            Rs->AddNew();
        else
            Rs->Edit();
    });
    Trap(section, [&] { WriteFields(); });
    if (Trap(section, [&] { Rs->Update(); })) {
        Trap(section, [&] { Rs->SetBookmark(Rs->LastModified()); });
    } else {
        // A refused record is dropped, and the viewer stays on the record it was on: the record
        // changed last may be another one, and a new record's last-changed record does not exist.
        Trap(section, [&] {
            if (Rs->EditMode() != Recordset::dbEditNone) Rs->CancelUpdate();
        });
    }
    Trap(section, [&] { ShowRecord(); });
}

void RecView::Remove_Btn_Click() {
    const std::string section = "remove btn";
    bool atEnd = false;
    Trap(section, [&] { atEnd = Rs->Eof(); });
    if (atEnd) return;
    Trap(section, [&] {
        AppState.MsgAnswer = static_cast<int16_t>(ui::MsgBox(
            "Remove current record?", ui::mb::Question + ui::mb::YesNo + ui::mb::DefaultButton2));
    });
    if (AppState.MsgAnswer != ui::mb::Yes) return;
    // A refused delete (a related record, say) leaves the record current: nothing to move past.
    if (Trap(section, [&] { Rs->Delete(); })) {
        Trap(section, [&] {
            Rs->MovePrevious();
            if (Rs->Bof() && !Rs->Eof()) Rs->MoveNext();
        });
    }
    Trap(section, [&] { ShowRecord(); });
}

}  // namespace tabrook

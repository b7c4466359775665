// RecView's display: ShowRecord (the current record into the boxes), SetMode (counter, message,
// enabled states), the field rows' scrolling (PlaceRows) and the boxes' widths.
#include "records/box_text.h"
#include "records/rec_view.h"
#include "records/tagged_controls.h"
#include "shell/error_trap.h"
#include "ui/text_box_locked.h"
#include "ui/text_box_selection.h"

namespace tabrook {
namespace {

// Moves the current record into the field boxes and keeps the buttons, locks and messages in step
// with what is shown. ShowRecord fills the boxes, remembers each text in shownTexts_ and ends in
// SetMode, which also handles the empty table and the new record. boxEdited later compares the
// boxes with those remembered texts. Scrolling is separate: it stores a row offset and moves the
// existing controls. The row pitch has to equal the one loadRows uses, or rows would jump at the
// first scroll.
constexpr int kRowPitch = 340;
constexpr int kRowsShown = 10;
constexpr const char* kCutMemoTip =
    "Only the first 30,000 characters of this Memo are shown, so it cannot be edited here.";
constexpr const char* kBinaryTip =
    "Binary data is shown as its size and first bytes; it cannot be edited here.";

}  // namespace

int RecView::ValueBoxWidth(int16_t typeCode) {
    return BoxWidthOf(typeCode);
}

void RecView::ShowRecord() {
    if (Rs->Eof() || Rs->Bof()) {
        SetMode(1);
        return;
    }
    ClearTagged(*this, "Clr");
    const Fields fields = Rs->Fields();
    std::vector<bool> cutMemo(FieldCount(), false);
    for (int i = 0; i < FieldCount(); ++i) {
        bool cut = false;
        const std::string text = BoxTextOf(fields[i].GetValue(), fieldTypes_[i], &cut);
        tValue[i]->setText(text);
        ui::setSelStart(*tValue[i], 0);  // a long value shows its beginning
        // boxEdited takes a box as edited when its text differs from this copy, so both must be
        // set from the same text.
        shownTexts_[i] = text;
        cutMemo[i] = cut;
    }
    // SetMode(2) leaves the locks alone, so the ones set here for this record hold while it is
    // edited.
    lockBoxes(cutMemo);
    SetMode(2);
}

void RecView::lockBoxes(const std::vector<bool>& cutMemo) {
    for (int i = 0; i < FieldCount(); ++i) {
        const bool binary = IsBinaryType(fieldTypes_[i]);
        // An index past the end of cutMemo counts as not cut, so an empty vector releases the Memo
        // locks while binary boxes stay locked.
        const bool cut = i < static_cast<int>(cutMemo.size()) && cutMemo[i];
        ui::setLocked(*tValue[i], binary || cut);
        ui::setToolTip(*tValue[i], binary ? kBinaryTip : cut ? kCutMemoTip : "");
    }
}

void RecView::SetMode(int16_t mode) {
    ViewMode = mode;
    cRcount.setCaption("Records " + std::to_string(Rs->RecordCount()));
    switch (mode) {
        case 1:
            FormMess.setCaption("Table is empty...");
            ClearTagged(*this, "Clr");
            lockBoxes({});
            EnableTagged(*this, "Field", false);
            First_Btn.setEnabled(false);
            for (ui::CommandButton* b : {&Last_Btn, &PgUp_Btn, &PgDn_Btn}) b->setEnabled(false);
            Update_Btn.setEnabled(false);
            Remove_Btn.setEnabled(false);
            break;
        case 2:
            FormMess.setCaption("Editing Current Record...");
            First_Btn.setEnabled(true);
            EnableTagged(*this, "Field", true);
            for (ui::CommandButton* b : {&Last_Btn, &PgUp_Btn, &PgDn_Btn}) b->setEnabled(true);
            // Update stays off until tValue_KeyPress sees a printable character in an unlocked
            // box.
            Update_Btn.setEnabled(false);
            Remove_Btn.setEnabled(true);
            break;
        case 3:
            FormMess.setCaption("Entering New Record...");
            ClearTagged(*this, "Clr");
            lockBoxes({});  // a cut Memo of the record shown before takes a new text now
            EnableTagged(*this, "Field", true);
            First_Btn.setEnabled(true);
            for (ui::CommandButton* b : {&Last_Btn, &PgUp_Btn, &PgDn_Btn}) b->setEnabled(false);
            Update_Btn.setEnabled(true);
            Remove_Btn.setEnabled(false);
            break;
        default:
            break;
    }
}

void RecView::PlaceRows() {
    for (int i = 0; i < FieldCount(); ++i) {
        // RowOffset is zero or negative. At scroll value 3 it is -3, so row 3 takes the top place
        // at 90 and row 0 moves to -3 * 340 + 90 = -930, above the panel.
        cName[i]->Move(90, (i + RowOffset) * kRowPitch + 90, cName[i]->Width(), cName[i]->Height());
        tValue[i]->Move(2190, (i + RowOffset) * kRowPitch + 45, tValue[i]->Width(),
                        tValue[i]->Height());
    }
}

void RecView::VScroll1_Change() {
    const std::string section = "scroll 1";
    Trap(section, [&] { RowOffset = static_cast<int16_t>(-VScroll1.Value()); });
    if (FieldCount() <= kRowsShown) return;
    // Rows move only while at least ten remain from the top one on. With 15 fields, value 5 leaves
    // 10 and they move; value 6 leaves 9 and they stay where they were last placed.
    if (RowOffset + FieldCount() < kRowsShown) return;
    Trap(section, [&] { PlaceRows(); });
}

bool RecView::boxEdited(int i) const {
    // Outside mode 2 the boxes have no shown record to compare with, so each one counts as edited.
    return ViewMode != 2 || tValue[i]->Text() != shownTexts_[i];
}

}  // namespace tabrook

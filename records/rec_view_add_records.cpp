// RecView's "Add 'n' records" panel: copies of the sample record in the value boxes added in one
// transaction on the workspace, all of them or, after the first error, none.
#include "engine/value/number_text.h"
#include "engine/value/value_from_text.h"
#include "records/box_text.h"
#include "records/rec_view.h"
#include "shell/app_state.h"
#include "shell/error_trap.h"
#include "shell/show_error.h"
#include "ui/message_box.h"
#include "ui/screen.h"

namespace tabrook {

// Opens the panel, then on Start turns the value boxes into one sample and stores it the requested
// number of times. Opening resets the count to 1 and enables Start except in mode 1, where there
// is no record to copy. The sample is read from the boxes and from the current record of Rs, so it
// has to be complete before the first AddNew. On an error, the pending record is cancelled before
// the workspace is rolled back.
void RecView::btnAddNo_Click() {
    const std::string section = "add no.";
    Trap(section, [&] { tNum.setText("1"); });
    Trap(section, [&] { paAddNo.setVisible(true); });
    Trap(section, [&] { btnAddStart.setEnabled(ViewMode != 1); });
}

void RecView::btnAddCancel_Click() {
    Trap("add cancel", [&] { paAddNo.setVisible(false); });
}

std::vector<std::optional<Value>> RecView::sampleRecord() {
    // Entries start as nullopt, and one left that way is skipped when the copies are written.
    std::vector<std::optional<Value>> sample(FieldCount());
    const Fields fields = Rs->Fields();
    for (int i = 0; i < FieldCount(); ++i) {
        const auto type = static_cast<DataType>(fieldTypes_[i]);
        // An auto-increment number must not be copied: the engine gives each new record its own.
        if (IsAutoIncrementLong(fieldTypes_[i], fieldAttributes_[i])) continue;
        if (!boxEdited(i)) {
            sample[i] = fields[i].GetValue();  // the stored value, exactly
            continue;
        }
        const auto typed = BoxValueFor(fieldTypes_[i], fieldAttributes_[i], tValue[i]->Text(),
                                       tValue[i]->Enabled(), fieldNames_[i]);
        // Converted once here; every copy then gets the same value.
        if (typed)
            sample[i] = isKnownDataType(fieldTypes_[i]) ? convertValue(*typed, type, fieldNames_[i])
                                                        : *typed;
    }
    return sample;
}

void RecView::btnAddStart_Click() {
    const std::string section = "add start";
    bool began = false;
    try {
        paAddNo.setVisible(false);
        const double number = NumberFromText(tNum.Text());
        // Zero ends the run before the transaction or the wait display starts, so there is nothing
        // to undo; the panel stays hidden.
        if (number == 0) return;
        ui::Screen::setMousePointer(ui::pointer::Hourglass);
        cWorking.setVisible(true);
        cWorking.Refresh();
        AppState.Ws->BeginTrans();
        began = true;
        const int32_t n = roundToLong(number);
        // The zero test above saw the unrounded number: 0.4 passes it, then rounds to 0. Such
        // counts and negative ones add nothing, and the empty transaction is committed.
        if (n >= 1) {
            const std::vector<std::optional<Value>> sample = sampleRecord();
            const Fields fields = Rs->Fields();
            for (int32_t k = 1; k <= n; ++k) {
                Rs->AddNew();
                for (int i = 0; i < FieldCount(); ++i)
                    if (sample[i]) fields[i].SetValue(*sample[i]);
                Rs->Update();
            }
        }
        AppState.Ws->CommitTrans();
        // Cleared right after the commit, so an error in the closing steps does not try to roll
        // back a finished transaction.
        began = false;
        cWorking.setVisible(false);
        ui::Screen::setMousePointer(ui::pointer::Default);
        ui::MsgBox("Exit and re-enter record viewer to view new records!", ui::mb::Information);
    } catch (const std::exception&) {
        // Recorded first, because the clean-up below can meet errors of its own.
        RecordCurrentException();
        ui::Screen::setMousePointer(ui::pointer::Default);
        ShowError(section);
        // A failed SetValue or Update can leave a new record half edited, so it is dropped first.
        // The rollback has a separate trap and still runs if this step fails.
        Trap(section, [&] {
            if (Rs->EditMode() != Recordset::dbEditNone) Rs->CancelUpdate();
        });
        Trap(section, [&] {
            // An error raised before or by BeginTrans leaves `began` false, and there is no
            // transaction to roll back.
            if (began) AppState.Ws->Rollback();
        });
        cWorking.setVisible(false);
        ui::MsgBox("Transactions have been reversed!!", ui::mb::OkOnly);
    }
}

}  // namespace tabrook

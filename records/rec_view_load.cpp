// RecView's load (the query on the selected table, the field rows built one per field, the walk
// to the last record for an exact count) and unload (closing the recordset).
#include "records/box_text.h"
#include "ui/control_place.h"
#include "records/rec_view.h"
#include "records/viewer_query.h"
#include "shell/app_state.h"
#include "shell/centre_form.h"
#include "shell/error_trap.h"
#include "shell/show_error.h"
#include "shell/tbrk.h"
#include "ui/container.h"
#include "ui/label_alignment.h"
#include "ui/screen.h"

namespace tabrook {
namespace {

// Opens the selected table as a recordset, grows the one field row the window starts with into a
// row per field, then hands over to the display code. Form_Load must open Rs before loadRows reads
// its fields, and loadRows must finish before SetMode or ShowRecord touch the boxes. The label
// rows, box rows and per-field vectors all share one index. A failed load shows the error and
// leaves through the same Unload as the Close button.
constexpr int kRowPitch = 340;

}  // namespace

void RecView::Form_Load() {
    try {
        ui::Screen::setMousePointer(ui::pointer::Hourglass);
        const int32_t tablePosition = main_.List1.ItemData(main_.List1.ListIndex());
        const int fieldPosition = main_.List2.ListIndex();
        std::string orderField;
        // A list index of -1 means no field is chosen; orderField then stays empty and the query
        // gets no ORDER BY.
        if (fieldPosition > -1)
            orderField = AppState.Db->TableDefs()[tablePosition].Fields()[fieldPosition].Name();
        CentreForm(*this, 50);
        setCaption(Caption() + " in " + AppState.TableName + " Table");
        Rs = OpenViewerRecordset(*AppState.Db, AppState.TableName, orderField);
        FormMess.setCaption("");
        loadRows();
        VScroll1.setMax(FieldCount() - 1);
        VScroll1.setValue(0);
        // Both ends being true at once means the recordset has no records, so there is nothing to
        // walk or show.
        if (Rs->Eof() && Rs->Bof()) {
            SetMode(1);
        } else {
            // This must come before ShowRecord, because SetMode puts RecordCount into the caption.
            Rs->MoveLast();
            Rs->MoveFirst();
            ShowRecord();
        }
        ui::Screen::setMousePointer(ui::pointer::Default);
    } catch (const std::exception&) {
        RecordCurrentException();
        ShowError("form load");
        ui::Screen::setMousePointer(ui::pointer::Default);
        Unload();
    }
}

void RecView::loadRows() {
    const Fields fields = Rs->Fields();
    const int count = fields.Count();
    for (int i = 0; i < count; ++i) {
        const Field field = fields[i];
        fieldTypes_.push_back(field.Type());
        fieldAttributes_.push_back(field.Attributes());
        fieldNames_.push_back(field.Name());
        // Row 0 already exists and serves as the pattern. Each new row sits one pitch below the
        // one before, so row 3 lands 3 * 340 = 1020 below row 0.
        if (i > 0) {
            auto& label = add<ui::Label>("cName(" + std::to_string(i) + ")");
            label.Move(cName[i - 1]->Left(), cName[i - 1]->Top() + kRowPitch, cName[0]->Width(),
                       cName[0]->Height());
            label.setFont(ui::kDesignFont, ui::kDesignFontPoints, false);
            ui::setAlignment(label, ui::align::Right);
            ui::PlaceInside(label, pView);
            cName.push_back(&label);
            auto& box = add<ui::TextBox>("tValue(" + std::to_string(i) + ")");
            box.Move(tValue[i - 1]->Left(), tValue[i - 1]->Top() + kRowPitch, tValue[0]->Width(),
                     tValue[0]->Height());
            box.setFont(ui::kDesignFont, ui::kDesignFontPoints, false);
            ui::PlaceInside(box, pView);
            box.setEnabled(true);
            box.setMaxLength(0);
            box.KeyPress = [this, i](int& key) { tValue_KeyPress(i, key); };
            tValue.push_back(&box);
        }
        ui::Label& label = *cName[i];
        ui::TextBox& box = *tValue[i];
        label.setCaption(field.Name());
        label.setVisible(true);
        box.setTag("Field Clr");
        box.setWidth(ValueBoxWidth(static_cast<int16_t>(field.Type())));
        box.setTabIndex(i);
        box.setMaxLength(BoxMaxLengthOf(field.Type(), field.Size()));
        if (IsAutoIncrementLong(field.Type(), field.Attributes())) {
            box.setEnabled(false);
            // Without the word "Field" in its tag the box is passed over by EnableTagged and stays
            // disabled in each mode, while "Clr" still lets ClearTagged empty it.
            box.setTag("Clr");
        }
        box.setVisible(true);
    }
    // ShowRecord writes into this vector by index, so it needs its full length first.
    shownTexts_.assign(count, std::string());
    VScroll1.widget()->raise();
}

void RecView::Form_Unload() {
    Trap("unload", [&] {
        // Rs is still empty when Form_Load failed before the query opened.
        if (Rs) Rs->Close();
    });
}

void RecView::Close_Btn_Click() {
    Trap("close", [&] { Unload(); });
}

}  // namespace tabrook

// ModFld's layout and handlers.
#include "schema/mod_fld.h"
#include "ui/control_place.h"

#include <algorithm>
#include <cctype>

#include "engine/dao/dao.h"
#include "engine/value/number_text.h"
#include "schema/field_entry_rules.h"
#include "schema/rebuild_table.h"
#include "schema/selected_table.h"
#include "schema/type_catalogue.h"
#include "shell/app_state.h"
#include "shell/centre_form.h"
#include "shell/error_trap.h"
#include "shell/show_error.h"
#include "shell/tbrk.h"
#include "ui/colors.h"
#include "ui/label_alignment.h"
#include "ui/message_box.h"
#include "ui/screen.h"

namespace tabrook {
namespace {

// Lets the user redefine one field and starts the rebuild that applies it. Form_Load copies the
// selected field into the Old members and the boxes, then picks the first offered type, so that
// cType_Click settles NewType and NewSize. Edits to the name or size re-evaluate the Modify
// button. Modify_Btn_Click asks for confirmation, packs the entries into a FieldChange and hands
// it to RebuildTable, whose progress record decides what the user is told if the rebuild stops
// half way.
constexpr ui::ControlPlace kPlaces[] = {
    {"CommLbl(0)", 0, 195, 4020, 240},    {"CommLbl(3)", 225, 690, 960, 240},
    {"tName", 1185, 675, 2475, 285},      {"CommLbl(4)", 270, 1230, 885, 240},
    {"cType", 1185, 1200, 2475, 300},     {"CommLbl(5)", 330, 1800, 810, 240},
    {"tSize", 1185, 1770, 825, 285},      {"iAutoInc", 2580, 1785, 990, 255},
    {"Modify_Btn", 1185, 2355, 990, 315}, {"Cancel_Btn", 2295, 2355, 1020, 315},
    {"cWorking", 225, 675, 3630, 1050},
};


// Works byte by byte and serves only the confirmation text. The lambda takes unsigned char because
// std::toupper is undefined for negative values, which bytes above 127 can be when char is signed.
std::string upperCased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    return text;
}

}  // namespace

// Slots 4 and 5 of CommLbl are filled inside the initialisers of cType and tSize, so each label is
// added just before its box. This relies on CommLbl being declared ahead of those members, since
// members are initialised in declaration order.
ModFld::ModFld(TBRK& main)
    : ui::Form("ModFld"),
      CommLbl{&add<ui::Label>("CommLbl(0)", "Enter new criteria for existing field"),
              nullptr,
              nullptr,
              &add<ui::Label>("CommLbl(3)", "Field Name :"),
              nullptr,
              nullptr},
      tName(add<ui::TextBox>("tName")),
      cType((CommLbl[4] = &add<ui::Label>("CommLbl(4)", "Field Type :"),
             add<ui::DropDownList>("cType"))),
      tSize(
          (CommLbl[5] = &add<ui::Label>("CommLbl(5)", "Field Size :"), add<ui::TextBox>("tSize"))),
      iAutoInc(add<ui::CheckBox>("iAutoInc", "Auto Inc")),
      Modify_Btn(add<ui::CommandButton>("Modify_Btn", "&Modify")),
      Cancel_Btn(add<ui::CommandButton>("Cancel_Btn", "&Cancel")),
      cWorking(add<ui::Panel3D>("cWorking", "WORKING !   Please Wait...")),
      main_(main) {
    setCaption("Modify Field");
    setBackColor(ui::color::LightGrey);
    setFont(ui::kDesignFont, ui::kDesignFontPoints, false);
    setSize(4020, 2955);
    // The names in kPlaces match those given to add, so renaming a control means changing both.
    ui::placeControls(*this, kPlaces);
    CommLbl[0]->setFont(ui::kDesignFont, ui::kDesignFontPoints, true);
    ui::setAlignment(*CommLbl[0], ui::align::Centre);
    cWorking.setFont(ui::kDesignFont, ui::kDesignFontPoints, true);
    cWorking.setBackColor(ui::color::LightGrey);          // opaque over the rows it covers
    iAutoInc.box()->setLayoutDirection(Qt::RightToLeft);  // the box to the right of its text
    tName.setMaxLength(40);
    // The size box stays off until cType_Click finds type 10 chosen.
    tSize.setEnabled(false);
    Modify_Btn.setEnabled(false);
    cWorking.setVisible(false);
    tName.Change = [this] { tName_Change(); };
    tSize.Change = [this] { tSize_Change(); };
    tSize.LostFocus = [this] { tSize_LostFocus(); };
    Modify_Btn.Click = [this] { Modify_Btn_Click(); };
    Cancel_Btn.Click = [this] { Cancel_Btn_Click(); };
}

void ModFld::Form_Load() {
    try {
        CentreForm(*this, 0);
        setCaption(Caption() + " in " + AppState.TableName + " Table");
        // Throws when the list and AppState no longer agree; the catch below then shows the error
        // and unloads the dialog.
        const Field field = SelectedField(main_);
        OldName = field.Name();
        OldType = static_cast<int16_t>(field.Type());
        OldSize = static_cast<int16_t>(field.Size());
        tName.setText(OldName);
        tSize.setText(std::to_string(OldSize));
        // Ticked only for type 4 with attributes of exactly 17.
        if (OldType == 4 && field.Attributes() == 17) iAutoInc.setValue(1);
        const std::vector<std::string> offered = ModFldTypeNames(OldType);
        // With nothing to offer the dialog has no use, so the throw takes the same way out as a
        // failed load.
        if (offered.empty())
            throw EngineError(3251, "a field of type " + std::to_string(OldType) + " (" + OldName +
                                        ") cannot be modified");
        for (const std::string& name : offered) cType.AddItem(name);
        // Attached after the items are in, so filling the list cannot run the handler.
        cType.Click = [this] { cType_Click(); };
        // Going through -1 makes the choice of item 0 a change even if the list already stood
        // there.
        cType.setListIndex(-1);
        cType.setListIndex(0);
    } catch (const std::exception&) {
        RecordCurrentException();
        ShowError("form load");
        Unload();
    }
}

void ModFld::Form_Unload() {}

// Each step has its own Trap, so an error in one does not skip the others. If the type lookup
// fails, NewType keeps its earlier value and the later steps work from that.
void ModFld::cType_Click() {
    const std::string section = "n/a";
    Trap(section, [&] {
        const EditingType& type = TypeFromName(cType.Text());
        NewType = type.code;
        // Type 10 keeps the size in the box, so "50" gives a NewSize of 50; another type
        // overwrites the box with its catalogue size.
        if (type.code == 10)
            NewSize = roundToInteger(NumberFromText(tSize.Text()));
        else {
            NewSize = type.size;
            tSize.setText(type.sizeText);
        }
    });
    Trap(section, [&] { tSize.setEnabled(NewType == 10); });
    Trap(section, [&] { iAutoInc.setVisible(NewType == 4); });
    // Comes last, so after a type choice the name alone decides the button, whatever a change to
    // tSize did just before.
    Trap(section, [&] { Modify_Btn.setEnabled(!tName.Text().empty()); });
}

// A size of "0" turns the button off, but "300" leaves it on: the upper limit is dealt with in
// tSize_LostFocus.
void ModFld::applyModifyRule() {
    Modify_Btn.setEnabled(fieldEntryComplete(tName, cType, tSize));
}

void ModFld::tName_Change() {
    Trap("n/a", [&] { applyModifyRule(); });
}

void ModFld::tSize_Change() {
    Trap("n/a", [&] { applyModifyRule(); });
}

void ModFld::tSize_LostFocus() {
    refuseSizeOver255(tSize);
}

void ModFld::Modify_Btn_Click() {
    // Declared outside the try because the clean-up after the catch reads it.
    RebuildProgress progress;
    try {
        const std::string fieldName = SelectedField(main_).Name();
        AppState.MsgText = "Table selected  - " + AppState.TableName + "\r\nField selected  - " +
                           upperCased(fieldName) + "\r\n\r\nConfirm modification of this field!";
        if (ui::MsgBox(AppState.MsgText, ui::mb::Exclamation + ui::mb::YesNo, "Modify Field") !=
            ui::mb::Yes) {
            Modify_Btn.setEnabled(false);
            Unload();
            return;
        }
        ui::Screen::setMousePointer(ui::pointer::Hourglass);
        cWorking.setVisible(true);
        // Paints the panel now, since the rebuild runs on this thread and holds up normal
        // repainting.
        cWorking.Refresh();
        FieldChange change;
        change.NewName = tName.Text();
        change.NewType = NewType;
        // Typing in the size box does not update NewSize, so for type 10 the box is read again
        // here.
        change.NewSize = NewType == 10 ? roundToInteger(NumberFromText(tSize.Text())) : NewSize;
        change.AutoIncrement = iAutoInc.Value() == 1;
        change.OldType = OldType;
        // Source and final name are the same, which works because the first pass deletes the
        // original before the second recreates it.
        if (RebuildTable(AppState.TableName, AppState.TableName, RebuildMode::Modify, true, change,
                         progress) == -1) {
            ui::MsgBox("Modification completed..", ui::mb::Information);
            cWorking.setVisible(false);
            ui::Screen::setMousePointer(ui::pointer::Default);
            Modify_Btn.setEnabled(false);
            Unload();
            return;
        }
    } catch (const std::exception&) {
        RecordCurrentException();
        ShowError("modify");
    }
    // Reached after an exception and also after a result of 0, for example when CopyRows has
    // already shown its own error. The rows are reported before the dialog goes away.
    Trap("modify", [&] {
        ReportRowsInTempDest(AppState.TableName, progress);
        Modify_Btn.setEnabled(false);
        cWorking.setVisible(false);
        ui::Screen::setMousePointer(ui::pointer::Default);
        Unload();
    });
}

void ModFld::Cancel_Btn_Click() {
    Trap("cancel", [&] { Unload(); });
}

}  // namespace tabrook

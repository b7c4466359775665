// AddFld's layout and handlers.
#include "schema/add_fld.h"
#include "ui/control_place.h"

#include <optional>

#include "engine/dao/dao.h"
#include "engine/value/number_text.h"
#include "schema/field_entry_rules.h"
#include "schema/type_catalogue.h"
#include "shell/app_state.h"
#include "shell/centre_form.h"
#include "shell/error_trap.h"
#include "ui/colors.h"
#include "ui/label_alignment.h"
#include "ui/message_box.h"

namespace tabrook {
namespace {

// Collects a name, type and size for one field and adds it to a table, again and again until the
// window is closed. Form_Load takes the target from AppState.FormArgs or from the current table.
// Choosing a type sets ChosenType and ChosenSize, which Save_Btn_Click writes to the engine's
// field. The first successful save in new-table mode clears NewTableMode, so the saves after it go
// to the same, now existing, table.
constexpr ui::ControlPlace kPlaces[] = {
    {"CommLbl(0)", 15, 195, 4020, 240}, {"CommLbl(3)", 240, 690, 960, 240},
    {"tName", 1200, 675, 2475, 285},    {"CommLbl(4)", 285, 1230, 885, 240},
    {"cType", 1200, 1200, 2475, 300},   {"CommLbl(5)", 345, 1800, 810, 240},
    {"tSize", 1200, 1770, 825, 285},    {"iAutoInc", 2505, 1815, 1140, 210},
    {"Save_Btn", 1200, 2355, 990, 315}, {"Close_Btn", 2310, 2355, 1020, 315},
};


}  // namespace

// Labels 4 and 5 are made inside comma expressions, so each is created just before the control it
// describes. This works because CommLbl is declared, and so initialised, ahead of those controls.
// Entries 1 and 2 stay null.
AddFld::AddFld()
    : ui::Form("AddFld"),
      CommLbl{&add<ui::Label>("CommLbl(0)", "Enter criteria for new field"),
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
      iAutoInc(add<ui::CheckBox>("iAutoInc", "Auto Inc  ")),
      Save_Btn(add<ui::CommandButton>("Save_Btn", "&Save")),
      Close_Btn(add<ui::CommandButton>("Close_Btn", "&Close")) {
    setCaption("AddFld");
    setBackColor(ui::color::LightGrey);
    setFont(ui::kDesignFont, ui::kDesignFontPoints, false);
    setSize(4050, 2955);
    ui::placeControls(*this, kPlaces);
    CommLbl[0]->setFont(ui::kDesignFont, ui::kDesignFontPoints, true);
    ui::setAlignment(*CommLbl[0], ui::align::Centre);
    tName.setMaxLength(40);
    tSize.setEnabled(false);
    Save_Btn.setEnabled(false);
    tName.Change = [this] { tName_Change(); };
    tSize.Change = [this] { tSize_Change(); };
    tSize.LostFocus = [this] { tSize_LostFocus(); };
    Save_Btn.Click = [this] { Save_Btn_Click(); };
    Close_Btn.Click = [this] { Close_Btn_Click(); };
}

void AddFld::Form_Load() {
    const std::string section = "form load";
    Trap(section, [&] {
        if (AppState.FormArgs[0] == "NEWTABLE") {
            NewTableMode = -1;
            TargetTable = AppState.FormArgs[1];
            setCaption("Creating " + TargetTable + " Table");
        } else {
            NewTableMode = 0;
            setCaption("Adding Fields to " + AppState.TableName + " Table");
            TargetTable = AppState.TableName;
        }
    });
    // The arguments are used up once read; a later opening would otherwise still find "NEWTABLE"
    // there.
    Trap(section, [&] { AppState.FormArgs = {"", ""}; });
    Trap(section, [&] { CentreForm(*this, 0); });
    Trap(section, [&] {
        for (const std::string& name : AddFldTypeNames()) cType.AddItem(name);
        cType.setListIndex(-1);  // nothing chosen yet
        // The handler is attached after the list is filled and set to -1, so neither step can run
        // cType_Click with no type chosen.
        cType.Click = [this] { cType_Click(); };
    });
}

void AddFld::Form_Unload() {}

void AddFld::cType_Click() {
    const std::string section = "n/a";
    Trap(section, [&] {
        const EditingType& type = TypeFromName(cType.Text());
        ChosenType = type.code;
        // Type 10 is the one whose size the user enters, so its ChosenSize is read from tSize at
        // save time. The others take the catalogue's size here.
        if (type.code != 10) ChosenSize = type.size;
        tSize.setText(type.sizeText);
    });
    Trap(section, [&] { tSize.setEnabled(false); });
    Trap(section, [&] {
        if (ChosenType == 10) {
            tSize.setEnabled(true);
            // Replaces the catalogue's size text with a starting size of 10 that the user may
            // change.
            tSize.setText("10");
        }
    });
    Trap(section, [&] { iAutoInc.setVisible(ChosenType == 4); });
    // Runs last, so after a type is chosen the name alone decides whether Save is on, whatever the
    // changes to tSize did before.
    Trap(section, [&] { Save_Btn.setEnabled(!tName.Text().empty()); });
}

void AddFld::applySaveRule() {
    Save_Btn.setEnabled(fieldEntryComplete(tName, cType, tSize));
}

void AddFld::tName_Change() {
    Trap("n/a", [&] { applySaveRule(); });
}

void AddFld::tSize_Change() {
    Trap("n/a", [&] { applySaveRule(); });
}

void AddFld::tSize_LostFocus() {
    refuseSizeOver255(tSize);
}

void AddFld::chooseType(int index) {
    if (cType.ListIndex() == index)
        cType_Click();
    else
        cType.setListIndex(index);
}

void AddFld::Save_Btn_Click() {
    const bool saved = Trap("save btn", [&] {
        Database& db = *AppState.Db;
        std::optional<TableDef> table;
        // A new table is only built in memory here. In the other mode the optional stays empty and
        // the field is created from the stored table.
        if (NewTableMode) table = db.CreateTableDef(TargetTable);
        Field field = (table ? *table : db.TableDefs()[TargetTable]).CreateField();
        field.SetName(tName.Text());
        if (ChosenType == 10) ChosenSize = roundToInteger(NumberFromText(tSize.Text()));
        field.SetType(ChosenType);
        field.SetSize(ChosenSize);
        // The type is tested as well as the box, because iAutoInc is only hidden for other types
        // and can still be ticked from an earlier choice.
        if (ChosenType == 4 && iAutoInc.Value() == 1) field.SetAttributes(fieldattr::AutoIncrement);
        if (NewTableMode) {
            // The field goes in before the table is appended, so the table is stored with its
            // first field.
            table->Fields().Append(field);
            db.TableDefs().Append(*table);
        } else {
            db.TableDefs()[TargetTable].Fields().Append(field);
        }
    });
    // After a failure the entries and NewTableMode stay as they were, so the user can correct them
    // and save again.
    if (!saved) return;
    Trap("save btn", [&] {
        NewTableMode = 0;
        tName.setText("");
        chooseType(0);
        // Must follow chooseType, whose click handler writes its own size text.
        tSize.setText("0");
        tName.SetFocus();
    });
}

void AddFld::Close_Btn_Click() {
    Trap("n/a", [&] { Unload(); });
}

}  // namespace tabrook

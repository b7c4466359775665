// AddIdx's layout and handlers.
#include "schema/add_idx.h"
#include "ui/control_place.h"

#include <QImage>
#include <optional>

#include "engine/dao/dao.h"
#include "shell/app_state.h"
#include "shell/centre_form.h"
#include "shell/error_trap.h"
#include "shell/tbrk.h"
#include "ui/colors.h"
#include "ui/label_alignment.h"
#include "ui/toolkit_error.h"

namespace tabrook {
namespace {

// Puts together an index from the fields of the current table and appends it to that table.
// Entries move from List1 to List2 with a sign for their direction, and List2 itself is the key
// being built, in order. The two lamps hold the unique and primary choices in their pictures
// alone, with no separate flag. Save stays off until there is a name and at least one field;
// saving then reads the name, List2 and lamps into one index object before appending it.
constexpr ui::ControlPlace kPlaces[] = {
    {"CommLbl(2)", 300, 150, 1125, 225},     {"tName", 270, 360, 1935, 285},
    {"CommLbl(0)", 285, 720, 1425, 225},     {"List1", 270, 930, 1935, 1980},
    {"AddA_Btn", 2355, 945, 825, 330},       {"AddD_Btn", 2355, 1365, 825, 330},
    {"Remove_Btn", 2355, 1800, 825, 330},    {"CommLbl(1)", 3330, 720, 1425, 225},
    {"List2", 3315, 930, 2070, 1590},        {"cUnique", 3210, 2670, 705, 240},
    {"Unique_Light", 3975, 2670, 255, 255},  {"cPrimary", 4395, 2685, 705, 240},
    {"Primary_Light", 5160, 2670, 255, 255}, {"Save_Btn", 2895, 3270, 1200, 330},
    {"Cancel_Btn", 4185, 3270, 1200, 330},
};

// Picture cells of the main window's PicBar. Grey means off, and LampOn takes any other picture as
// on.
constexpr int kGreyLamp = 4, kRedLamp = 5;

}  // namespace

// The list labels are created in comma expressions just before their lists. CommLbl has to be
// declared ahead of List1 and List2, since those expressions store into it.
AddIdx::AddIdx(TBRK& main)
    : ui::Form("AddIdx"),
      CommLbl{nullptr, nullptr, &add<ui::Label>("CommLbl(2)", "Index Name")},
      tName(add<ui::TextBox>("tName")),
      List1((CommLbl[0] = &add<ui::Label>("CommLbl(0)", "Fields in Table"),
             add<ui::ListBox>("List1"))),
      AddA_Btn(add<ui::CommandButton>("AddA_Btn", "--> Asc")),
      AddD_Btn(add<ui::CommandButton>("AddD_Btn", "--> Dec")),
      Remove_Btn(add<ui::CommandButton>("Remove_Btn", "Remove")),
      List2((CommLbl[1] = &add<ui::Label>("CommLbl(1)", "Fields to Include"),
             add<ui::ListBox>("List2"))),
      cUnique(add<ui::Label>("cUnique", "Unique")),
      Unique_Light(add<ui::Image>("Unique_Light")),
      cPrimary(add<ui::Label>("cPrimary", "Primary")),
      Primary_Light(add<ui::Image>("Primary_Light")),
      Line1(add<ui::LineControl>("Line1", -120, 3105, 5835, 3105, ui::color::Grey)),
      Line2(add<ui::LineControl>("Line2", -120, 3120, 5835, 3120, ui::color::White)),
      Save_Btn(add<ui::CommandButton>("Save_Btn", "&Save")),
      Cancel_Btn(add<ui::CommandButton>("Cancel_Btn", "&Cancel")),
      main_(main) {
    setCaption("Add Index");
    setBackColor(ui::color::LightGrey);
    setFont(ui::kDesignFont, ui::kDesignFontPoints, true);
    setSize(5685, 3720);
    ui::placeControls(*this, kPlaces);
    // The window's font is bold; the lists and the three labels are set back to regular weight.
    for (ui::Control* regular :
         {static_cast<ui::Control*>(&List1), static_cast<ui::Control*>(&List2),
          static_cast<ui::Control*>(CommLbl[0]), static_cast<ui::Control*>(CommLbl[1]),
          static_cast<ui::Control*>(CommLbl[2])})
        regular->setFont(ui::kDesignFont, ui::kDesignFontPoints, false);
    ui::setAlignment(cUnique, ui::align::Right);
    ui::setAlignment(cPrimary, ui::align::Right);
    tName.setMaxLength(15);
    for (ui::Control* tagged :
         {static_cast<ui::Control*>(&tName), static_cast<ui::Control*>(&List1),
          static_cast<ui::Control*>(&List2)})
        tagged->setTag("Outline");
    tName.Change = [this] { tName_Change(); };
    List1.Click = [this] { List1_Click(); };
    List2.Click = [this] { List2_Click(); };
    AddA_Btn.Click = [this] { AddA_Btn_Click(); };
    AddD_Btn.Click = [this] { AddD_Btn_Click(); };
    Remove_Btn.Click = [this] { Remove_Btn_Click(); };
    Unique_Light.Click = [this] { Unique_Light_Click(); };
    Primary_Light.Click = [this] { Primary_Light_Click(); };
    cUnique.Click = [this] { cUnique_Click(); };
    cPrimary.Click = [this] { cPrimary_Click(); };
    Save_Btn.Click = [this] { Save_Btn_Click(); };
    Cancel_Btn.Click = [this] { Cancel_Btn_Click(); };
}

void AddIdx::Form_Load() {
    const std::string section = "form load";
    // Each step has its own Trap, so a failure in one, such as fetching the lamp pictures, does
    // not keep the later ones from running.
    Trap(section, [&] { setCaption(Caption() + " to " + AppState.TableName + " Table"); });
    Trap(section, [&] { CentreForm(*this, 0); });
    Trap(section, [&] {
        List1.Clear();
        List2.Clear();
    });
    Trap(section, [&] {
        const Fields fields = AppState.Db->TableDefs()[AppState.TableName].Fields();
        for (int i = 0; i < fields.Count(); ++i) List1.AddItem(fields[i].Name());
    });
    Trap(section, [&] {
        // Both lamps must start with the grey cell, because their picture is their state and
        // LampOn compares against it.
        Unique_Light.setPicture(main_.PicBar.GraphicCell(kGreyLamp));
        Primary_Light.setPicture(main_.PicBar.GraphicCell(kGreyLamp));
    });
    Trap(section, [&] {
        // All four need something first: the add buttons a choice in List1, Remove a choice in
        // List2, and Save what applySaveRule asks for.
        for (ui::CommandButton* button : {&AddA_Btn, &AddD_Btn, &Remove_Btn, &Save_Btn})
            button->setEnabled(false);
    });
}

void AddIdx::Form_Unload() {}

void AddIdx::applySaveRule() {
    // Run after each change to the name or to List2, since either can complete the entry or undo
    // it.
    Save_Btn.setEnabled(!tName.Text().empty() && List2.ListCount() > 0);
}

void AddIdx::tName_Change() {
    Trap("n/a", [&] { applySaveRule(); });
}

void AddIdx::List1_Click() {
    Trap("list1 click", [&] {
        // An index below 0 means no entry is selected, so the click enables nothing.
        if (List1.ListIndex() < 0) return;
        AddA_Btn.setEnabled(true);
        AddD_Btn.setEnabled(true);
    });
}

void AddIdx::List2_Click() {
    Trap("list2 click", [&] {
        if (List2.ListIndex() >= 0) Remove_Btn.setEnabled(true);
    });
}

void AddIdx::AddA_Btn_Click() {
    Trap("add btn", [&] {
        // "+" marks ascending order and "-" descending. The sign is part of the List2 entry, so
        // fieldListText can join the entries unchanged.
        if (List1.ListIndex() >= 0) List2.AddItem("+" + List1.Text());
    });
    Trap("add btn", [&] { applySaveRule(); });
}

void AddIdx::AddD_Btn_Click() {
    Trap("n/a", [&] {
        if (List1.ListIndex() >= 0) List2.AddItem("-" + List1.Text());
    });
    Trap("n/a", [&] { applySaveRule(); });
}

void AddIdx::Remove_Btn_Click() {
    Trap("remove btn", [&] {
        if (List2.ListIndex() >= 0) List2.RemoveItem(List2.ListIndex());
    });
    // Removing the last entry turns Save off again.
    Trap("remove btn", [&] { applySaveRule(); });
}

bool AddIdx::LampOn(const ui::Image& lamp) const {
    // The comparison is made on images because Qt pixmaps have no comparison by content.
    return lamp.Picture().toImage() != main_.PicBar.GraphicCell(kGreyLamp).toImage();
}

void AddIdx::toggleLamp(ui::Image& lamp) {
    // LampOn is evaluated before the new picture is set, so a grey lamp turns red and a red one
    // grey.
    lamp.setPicture(main_.PicBar.GraphicCell(LampOn(lamp) ? kGreyLamp : kRedLamp));
}

void AddIdx::Unique_Light_Click() {
    Trap("unique", [&] { toggleLamp(Unique_Light); });
}

void AddIdx::Primary_Light_Click() {
    Trap("primary", [&] { toggleLamp(Primary_Light); });
}

// A click on the caption toggles the same lamp as a click on the lamp itself.
void AddIdx::cUnique_Click() {
    Trap("n/a", [&] { toggleLamp(Unique_Light); });
}

void AddIdx::cPrimary_Click() {
    Trap("n/a", [&] { toggleLamp(Primary_Light); });
}

std::string AddIdx::fieldListText() const {
    std::string text;
    // Entries are joined by semicolons with none at the front: "+City" and "-Joined" give
    // "+City;-Joined". Their order in List2 becomes the order of the key's fields.
    for (int i = 0; i < List2.ListCount(); ++i) text += (i ? ";" : "") + List2.List(i);
    return text;
}

void AddIdx::Save_Btn_Click() {
    const std::string section = "save btn";
    std::optional<Index> created;
    // The steps below are trapped one by one, so they still run when CreateIndex failed. This
    // check turns each use of the empty optional into an error that Trap can handle, where a plain
    // dereference would be undefined.
    const auto index = [&]() -> Index& {
        if (!created) throw ui::ToolkitError(91, "the index object was not created");
        return *created;
    };
    Trap(section, [&] {
        created = AppState.Db->TableDefs()[AppState.TableName].CreateIndex();
        index().SetName(tName.Text());
    });
    Trap(section, [&] { index().SetFields(fieldListText()); });
    Trap(section, [&] { index().SetUnique(LampOn(Unique_Light)); });
    Trap(section, [&] { index().SetPrimary(LampOn(Primary_Light)); });
    // Append follows the setters, so the index reaches the table with its name, fields and both
    // flags already set.
    Trap(section, [&] { AppState.Db->TableDefs()[AppState.TableName].Indexes().Append(index()); });
    Trap(section, [&] { Unload(); });
}

void AddIdx::Cancel_Btn_Click() {
    Trap("cancel btn", [&] { Unload(); });
}

}  // namespace tabrook

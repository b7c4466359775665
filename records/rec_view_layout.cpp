// RecView's construction: its controls, their places in twips (one table, applied in one place),
// captions, fonts, the panels' children and the print menu; and the handlers' connections.
#include "records/rec_view.h"
#include "ui/control_place.h"
#include "ui/colors.h"
#include "ui/container.h"
#include "ui/image.h"
#include "ui/label_alignment.h"
#include "ui/window_buttons.h"

namespace tabrook {
namespace {

// Places on the form; the children of pView and paAddNo are relative to their panel.
constexpr ui::ControlPlace kPlaces[] = {
    {"Close_Btn", 195, 135, 750, 315},       {"Print_Btn", 1215, 150, 990, 315},
    {"Remove_Btn", 2205, 150, 990, 315},     {"Add_Btn", 3195, 150, 990, 315},
    {"btnAddNo", 4185, 150, 990, 315},       {"Update_Btn", 5175, 150, 990, 315},
    {"cFName", 1305, 705, 1785, 240},        {"cFValue", 3435, 705, 960, 225},
    {"cRcount", 5760, 720, 1620, 195},       {"First_Btn", 195, 990, 750, 315},
    {"Last_Btn", 195, 1395, 750, 315},       {"PgUp_Btn", 195, 1785, 750, 315},
    {"PgDn_Btn", 195, 2205, 750, 315},       {"pView", 1215, 975, 6180, 3780},
    {"VScroll1", 5850, 15, 300, 3735},       {"cName(0)", 90, 90, 1785, 225},
    {"tValue(0)", 2190, 45, 3255, 285},      {"FormMess", 1215, 4815, 6180, 210},
    {"cWorking", 1755, 2250, 4215, 1050},    {"paAddNo", 120, 705, 7650, 4305},
    {"xlabel(0)", 510, 675, 6105, 240},      {"xlabel(1)", 510, 1140, 6105, 465},
    {"xlabel(2)", 510, 1770, 6105, 855},     {"xlabel(3)", 510, 2850, 6105, 240},
    {"tNum", 4065, 2805, 990, 300},          {"btnAddStart", 4425, 3570, 1095, 375},
    {"btnAddCancel", 5760, 3570, 1095, 375},
};

// In twips, like the places above. Line1 and Line2 are drawn to kFormWidth as well, so they follow
// a change of the width.
constexpr double kFormWidth = 7890, kFormHeight = 5070;

// The order matters: entry i becomes the text of xlabel(i), whose place in the table is sized for
// it. The third text is the longest and has the tallest label.
const char* const kAddNoTexts[] = {
    "This routine will add new records to the current table.",
    "The routine is useful for populating a table/database with dummy records in order to test the "
    "speed of searches and overall performance.",
    "The content of the record fields as they are now... will be used to populate each record, if "
    "the table is currently empty then cancel this screen and press 'Add' and then enter a sample "
    "record before returning to this screen.",
    "Enter the number of records required...",
};

}  // namespace

// The control members are references bound to what add() returns, so a control added to the class
// needs an initialiser here, in the order of declaration. The names given here are the ones
// kPlaces uses and have to match it. `main` is kept as a reference and not owned, so the main
// window must outlive this form.
RecView::RecView(TBRK& main)
    : ui::Form("RecView"),
      Close_Btn(add<ui::CommandButton>("Close_Btn", "&Close")),
      Print_Btn(add<ui::CommandButton>("Print_Btn", "&Print All")),
      Remove_Btn(add<ui::CommandButton>("Remove_Btn", "&Remove")),
      Add_Btn(add<ui::CommandButton>("Add_Btn", "&Add")),
      btnAddNo(add<ui::CommandButton>("btnAddNo", "Add #")),
      Update_Btn(add<ui::CommandButton>("Update_Btn", "&Update")),
      Line1(add<ui::LineControl>("Line1", 0, 555, kFormWidth, 555, ui::color::Grey)),
      Line2(add<ui::LineControl>("Line2", 0, 570, kFormWidth, 570, ui::color::White)),
      cFName(add<ui::Label>("cFName", "Field Name")),
      cFValue(add<ui::Label>("cFValue", "Field Value")),
      cRcount(add<ui::Label>("cRcount", "Records 0")),
      First_Btn(add<ui::CommandButton>("First_Btn", "&First")),
      Last_Btn(add<ui::CommandButton>("Last_Btn", "&Last")),
      PgUp_Btn(add<ui::CommandButton>("PgUp_Btn", "PgUp")),
      PgDn_Btn(add<ui::CommandButton>("PgDn_Btn", "PgDn")),
      pView(add<ui::Panel3D>("pView")),
      VScroll1(add<ui::VScrollBar>("VScroll1")),
      FormMess(add<ui::Label>("FormMess")),
      cWorking(add<ui::Panel3D>("cWorking", "WORKING !   Please Wait...")),
      paAddNo(add<ui::Panel3D>("paAddNo", " Add 'n' records to current table")),
      xlabel{&add<ui::Label>("xlabel(0)", kAddNoTexts[0]),
             &add<ui::Label>("xlabel(1)", kAddNoTexts[1]),
             &add<ui::Label>("xlabel(2)", kAddNoTexts[2]),
             &add<ui::Label>("xlabel(3)", kAddNoTexts[3])},
      tNum(add<ui::TextBox>("tNum")),
      btnAddStart(add<ui::CommandButton>("btnAddStart", "Start")),
      btnAddCancel(add<ui::CommandButton>("btnAddCancel", "Cancel")),
      cName{&add<ui::Label>("cName(0)")},
      tValue{&add<ui::TextBox>("tValue(0)")},
      MenuPrintAll("MenuPrintAll", "Print All", &window()),
      opPortrait(MenuPrintAll.addItem("opPortrait", "Portrait")),
      opLandscape(MenuPrintAll.addItem("opLandscape", "Landscape")),
      main_(main),
      keyPreview_(*this, [this](int& keyCode) { Form_KeyDown(keyCode); }) {
    setCaption("View Records");
    ui::setMinMaxButtons(*this, false, false);
    setBackColor(ui::color::LightGrey);
    // The form's font is bold; applyLayout, which runs after this, gives the value box and some of
    // the labels the regular weight.
    setFont(ui::kDesignFont, ui::kDesignFontPoints, true);
    applyLayout();
    // Both panels lie over other controls and start hidden. btnAddNo_Click shows paAddNo, and
    // btnAddStart_Click shows cWorking for the length of a run.
    cWorking.setVisible(false);
    paAddNo.setVisible(false);
    // Eight plain digits reach 99999999 at most, which fits the 32-bit count that
    // btnAddStart_Click rounds to.
    tNum.setMaxLength(8);
    tValue[0]->setTag("Field");
    connectHandlers();
}

RecView::~RecView() = default;

void RecView::applyLayout() {
    setSize(kFormWidth, kFormHeight);
    // Sets the places of the whole table first; the loops below then put the children into their
    // panels, where their coordinates count from the panel's corner. tValue(0) at 2190, 45 inside
    // pView at 1215, 975 thus appears at about 3405, 1020 on the form.
    ui::placeControls(*this, kPlaces);
    // The casts give the list one element type; a braced list of different pointer types would not
    // compile in this loop. VScroll1 ends at 5850 + 300 = 6150, just inside pView's width of 6180,
    // and the value box ends at 5445, clear of the bar.
    for (ui::Control* child :
         {static_cast<ui::Control*>(&VScroll1), static_cast<ui::Control*>(cName[0]),
          static_cast<ui::Control*>(tValue[0])})
        ui::PlaceInside(*child, pView);
    for (ui::Label* label : xlabel) {
        ui::PlaceInside(*label, paAddNo);
        // The longer explanations need several lines within the 6105 twips of their labels.
        ui::setWordWrap(*label, true);
    }
    for (ui::Control* child :
         {static_cast<ui::Control*>(&tNum), static_cast<ui::Control*>(&btnAddStart),
          static_cast<ui::Control*>(&btnAddCancel)})
        ui::PlaceInside(*child, paAddNo);
    for (ui::Label* regular : {&cFName, &cFValue, &cRcount, cName[0]})
        regular->setFont(ui::kDesignFont, ui::kDesignFontPoints, false);
    // Set apart from the loop above, which takes labels only.
    tValue[0]->setFont(ui::kDesignFont, ui::kDesignFontPoints, false);
    // The heading and the field names share a right edge: cFName ends at 1305 + 1785 = 3090, and
    // cName(0) at 1215 + 90 + 1785 = 3090. Both need right alignment and matching places to stay
    // in line.
    ui::setAlignment(cFName, ui::align::Right);
    ui::setAlignment(cRcount, ui::align::Right);
    ui::setAlignment(*cName[0], ui::align::Right);
    ui::setAlignment(FormMess, ui::align::Centre);
    ui::setAlignment(paAddNo, ui::align::Centre, true);
    // The panels that cover others are opaque and come last in the stacking order.
    paAddNo.setBackColor(ui::color::LightGrey);
    cWorking.setBackColor(ui::color::LightGrey);
    tNum.setBackColor(ui::color::White);  // not the panel's grey
    // raise() puts a widget above its siblings, so the last one raised is on top. cWorking lies
    // within the area of paAddNo and has to come second to stay visible over it. paAddNo starts at
    // 705, below the button row, so the buttons there stay uncovered while it is open.
    paAddNo.widget()->raise();
    cWorking.widget()->raise();
}

// Each lambda keeps `this`, so the connections hold only while the form lives at the same address.
// The controls have to exist before this runs, which is why the constructor calls it last.
void RecView::connectHandlers() {
    Close_Btn.Click = [this] { Close_Btn_Click(); };
    Print_Btn.Click = [this] { Print_Btn_Click(); };
    Remove_Btn.Click = [this] { Remove_Btn_Click(); };
    Add_Btn.Click = [this] { Add_Btn_Click(); };
    btnAddNo.Click = [this] { btnAddNo_Click(); };
    Update_Btn.Click = [this] { Update_Btn_Click(); };
    First_Btn.Click = [this] { First_Btn_Click(); };
    Last_Btn.Click = [this] { Last_Btn_Click(); };
    PgUp_Btn.Click = [this] { PgUp_Btn_Click(); };
    PgDn_Btn.Click = [this] { PgDn_Btn_Click(); };
    btnAddStart.Click = [this] { btnAddStart_Click(); };
    btnAddCancel.Click = [this] { btnAddCancel_Click(); };
    VScroll1.Change = [this] { VScroll1_Change(); };
    opPortrait.Click = [this] { opPortrait_Click(); };
    opLandscape.Click = [this] { opLandscape_Click(); };
    // Only row 0 exists at this point, so its index is fixed at 0; rows created at load need a
    // connection with their own index. The key is passed by reference, so a change made by
    // tValue_KeyPress gets back to the caller.
    tValue[0]->KeyPress = [this](int& key) { tValue_KeyPress(0, key); };
}

}  // namespace tabrook

// TBRK's construction: its controls and menus, their places in twips (one table, applied in one
// place), captions, fonts and the picture strip.
#include <QPainter>
#include <QPixmap>

#include "shell/tbrk.h"
#include "ui/control_place.h"
#include "ui/colors.h"

namespace tabrook {
namespace {

// Builds the main form. The constructor adds the controls and menus under fixed names, applyLayout
// then places the controls from one table keyed by those names, and the body sets the starting
// states before it connects the handlers. Each row holds a name, left, top, width and height, so a
// renamed control needs the same new name here. Grid1, for example, ends at 2910 + 5145 = 8055,
// inside the form's 8385. cWorking overlaps the lists on purpose of its numbers: its top 1890 lies
// between their 1065 and 4020.
constexpr ui::ControlPlace kPlaces[] = {
    {"CommLbl(0)", 1965, 150, 840, 240},   {"cDbName", 2865, 105, 2925, 300},
    {"CommLbl(2)", 375, 810, 1275, 240},   {"List1", 345, 1065, 2235, 2955},
    {"CommLbl(1)", 2940, 825, 1275, 240},  {"CommLbl(3)", 5535, 825, 2325, 240},
    {"List2", 2910, 1065, 5145, 2955},     {"Grid1", 2910, 4230, 5145, 705},
    {"Panel3D1", 330, 4215, 2265, 750},    {"cWorking", 2130, 1890, 4215, 1050},
};

// The width also serves as the right end of Line1 and Line2, so both rules span the form and
// follow a change of it.
constexpr double kFormWidth = 8385, kFormHeight = 5235;

// Seven 16 x 18 cells: table, field, key, index, the add-index dialog's off (grey) and on (red)
// lamps, and a blank cell.
QPixmap drawPicBar() {
    // A picture's left edge is its index times cell, so the strip is 112 pixels wide. The cell
    // count here and the 7 passed to setPicture must change together.
    constexpr int cell = 16, height = 18;
    QPixmap strip(cell * 7, height);
    strip.fill(ui::toQColor(ui::color::LightGrey));
    QPainter p(&strip);
    p.setPen(Qt::black);
    // With a one-pixel pen the outline runs from x 2 to 2 + 11 = 13, which is why the line under
    // the table's heading also ends at 13.
    p.drawRect(2, 4, 11, 9);
    p.drawLine(2, 7, 13, 7);  // table
    p.drawRect(cell + 2, 7, 11, 4);  // field
    p.drawEllipse(2 * cell + 2, 6, 5, 5);
    p.drawLine(2 * cell + 7, 9, 2 * cell + 14, 9);  // key
    // Gives four lines, at y 4, 7, 10 and 13.
    for (int y = 4; y < 15; y += 3) p.drawLine(3 * cell + 3, y, 3 * cell + 12, y);  // index
    // The brush is first set here, so the shapes above stay hollow. The pen stays black and
    // outlines both lamps.
    p.setBrush(ui::toQColor(ui::color::Grey));
    p.drawEllipse(4 * cell + 3, 4, 9, 9);  // lamp off
    p.setBrush(QColor(220, 0, 0));
    p.drawEllipse(5 * cell + 3, 4, 9, 9);  // lamp on
    return strip;
}

}  // namespace

const char* const kCreditLine = "Tabrook 4.0\nby the Tabrook developers\n(c) 2024";

// Members are initialised in the order the class declares them, not the order written here.
// CommLbl has to come before List1 and List2, because their initialisers fill its three null
// slots. The comma expressions add a label or a separator just before the control or item that
// follows it, so their order is the order on the form and in the menus.
TBRK::TBRK()
    : ui::Form("TBRK"),
      CommLbl{&add<ui::Label>("CommLbl(0)", "Database :"), nullptr, nullptr, nullptr},
      cDbName(add<ui::Panel3D>("cDbName", "[ None ]")),
      Line1(add<ui::LineControl>("Line1", 0, 540, kFormWidth, 540, ui::color::Grey)),
      Line2(add<ui::LineControl>("Line2", 0, 555, kFormWidth, 555, ui::color::White)),
      List1((CommLbl[2] = &add<ui::Label>("CommLbl(2)", "Table Names.."), add<ui::ListBox>("List1"))),
      List2((CommLbl[1] = &add<ui::Label>("CommLbl(1)", "Field Names.."),
             CommLbl[3] = &add<ui::Label>("CommLbl(3)", "Type..                 Size..       Attr."),
             add<ui::ListBox>("List2"))),
      Grid1(add<ui::Grid>("Grid1")),
      Panel3D1(add<ui::Panel3D>("Panel3D1", kCreditLine)),
      cWorking(add<ui::Panel3D>("cWorking", "WORKING !   Please Wait...")),
      PicBar(add<ui::PictureStrip>("PicBar")),
      DbMenu(addMenu("DbMenu", "&Database")),
      Open_Op(DbMenu.addItem("Open_Op", "Open Database..")),
      Close_Op(DbMenu.addItem("Close_Op", "Close Database..")),
      sql_Op((DbMenu.addSeparator(), DbMenu.addItem("sql_Op", "SQL Form "))),
      NewTable_Op(DbMenu.addItem("NewTable_Op", "Add New Table..")),
      Print_Op(DbMenu.addMenu("Print_Op", "Print Table Structures")),
      opPrintAll(Print_Op.addItem("opPrintAll", "All Tables")),
      opPrintOne(Print_Op.addItem("opPrintOne", "Current Table")),
      Repair_Op(DbMenu.addItem("Repair_Op", "Repair Database")),
      Compress_Op(DbMenu.addItem("Compress_Op", "Compress Database")),
      About_Op((DbMenu.addSeparator(), DbMenu.addItem("About_Op", "About.."))),
      Exit_Op(DbMenu.addItem("Exit_Op", "Exit Program")),
      TableMenu(addMenu("TableMenu", "&Table")),
      AddField_Op(TableMenu.addItem("AddField_Op", "Add New Field..")),
      Modify_Op(TableMenu.addItem("Modify_Op", "Modify Field..")),
      Remove_Op(TableMenu.addItem("Remove_Op", "Remove Field")),
      AddIndex_Op((TableMenu.addSeparator(), TableMenu.addItem("AddIndex_Op", "Add New Index"))),
      RemoveIndex_Op(TableMenu.addItem("RemoveIndex_Op", "Remove Current Index")),
      RenTable_Op((TableMenu.addSeparator(), TableMenu.addItem("RenTable_Op", "Rename Table"))),
      DelTable_Op(TableMenu.addItem("DelTable_Op", "Delete Table")),
      RecordMenu(addMenu("RecordMenu", "&Records")),
      View_Op(RecordMenu.addItem("View_Op", "View Records")),
      RemoveAll_Op((RecordMenu.addSeparator(), RecordMenu.addItem("RemoveAll_Op", "Remove All Records.."))) {
    setCaption("Tabrook");
    setBackColor(ui::color::LightGrey);
    setFont(ui::kDesignFont, ui::kDesignFontPoints, true);
    applyLayout();
    // The enabled states at creation; the load then sets the starting states.
    for (ui::MenuItem* item : {&sql_Op, &NewTable_Op, &Repair_Op, &Compress_Op, &Modify_Op, &Remove_Op})
        item->setEnabled(false);
    // Print_Op is a submenu made by addMenu, so it is switched apart from the plain items in the
    // list above.
    Print_Op.setEnabled(false);
    TableMenu.setEnabled(false);
    RecordMenu.setEnabled(false);
    cWorking.setVisible(false);
    // Seven columns and one row: 112 / 7 gives back the 16-pixel cell.
    PicBar.setPicture(drawPicBar(), 7, 1);
    // Connected last, so none of the settings above can run a handler.
    connectHandlers();
}

void TBRK::applyLayout() {
    setSize(kFormWidth, kFormHeight);
    ui::placeControls(*this, kPlaces);
    // The casts give the braced list one element type; without them the loop would not compile.
    for (ui::Control* regular : {static_cast<ui::Control*>(&List1), static_cast<ui::Control*>(&List2),
                                 static_cast<ui::Control*>(&Grid1)})
        regular->setFont(ui::kDesignFont, ui::kDesignFontPoints, false);
    // Uses all four slots, so it must not run before the constructor's initialisers have filled
    // them.
    for (ui::Label* label : CommLbl) label->setFont(ui::kDesignFont, ui::kDesignFontPoints, false);
    List1.setTag("Outline");
    List2.setTag("Outline");
    Grid1.setTag("Outline");
}

}  // namespace tabrook

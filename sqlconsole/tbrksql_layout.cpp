// tbrksql's construction: its controls, their places in twips (one table, applied in one place),
// captions, fonts, the starting states and the handlers' connections.
#include "sqlconsole/tbrksql.h"
#include "ui/control_place.h"
#include "ui/colors.h"

namespace tabrook {
namespace {

// Builds the SQL console: the constructor adds the controls, applyLayout places them by name from
// this table, and the handlers are connected at the end. The form starts with an empty look, since
// the grid, its close button and the working panel stay hidden until a handler shows them. The
// working panel spans 2280 to 3330 from the top and so covers part of the grid, which starts at
// 2730.
constexpr ui::ControlPlace kPlaces[] = {
    {"btnExit", 255, 150, 1140, 360},     {"btnClear", 2370, 150, 1350, 360},
    {"btnReturn", 3870, 150, 1350, 360},  {"btnExecute", 5355, 150, 1335, 360},
    {"xLabel(0)", 285, 660, 2580, 240},   {"sqlText", 255, 900, 7320, 1155},
    {"btnClose", 255, 2385, 1875, 285},   {"Grid1", 255, 2730, 7320, 2415},
    {"cWorking", 1725, 2280, 4215, 1050},
};

constexpr double kFormWidth = 7905, kFormHeight = 5355;

}  // namespace

// keyPreview_ is the last member of the class, so btnClose, which Form_KeyDown reads, already
// exists when it is made.
tbrksql::tbrksql()
    : ui::Form("tbrksql"),
      btnExit(add<ui::CommandButton>("btnExit", "&Exit")),
      btnClear(add<ui::CommandButton>("btnClear", "&Clear")),
      btnReturn(add<ui::CommandButton>("btnReturn", "&Return SQL")),
      btnExecute(add<ui::CommandButton>("btnExecute", "E&xecute SQL")),
      xLabel{&add<ui::Label>("xLabel(0)", "SQL Commands....")},
      sqlText(add<ui::TextBox>("sqlText", true)),
      btnClose(add<ui::CommandButton>("btnClose", "&Close Recordset")),
      Grid1(add<ui::Grid>("Grid1")),
      cWorking(add<ui::Panel3D>("cWorking", "WORKING !   Please Wait...")),
      keyPreview_(*this, [this](int& keyCode) { Form_KeyDown(keyCode); }) {
    setCaption("Tabrook 3.0  SQL Form");
    setBackColor(ui::color::LightGrey);
    setFont(ui::kDesignFont, ui::kDesignFontPoints, true);
    applyLayout();
    // Both action buttons wait for text: sqlText_KeyUp enables them once the box is not empty.
    btnReturn.setEnabled(false);
    btnExecute.setEnabled(false);
    // While this button is hidden, Form_KeyDown also leaves Escape alone.
    btnClose.setVisible(false);
    Grid1.setVisible(false);
    cWorking.setVisible(false);
    sqlText.KeyUp = [this](int) { sqlText_KeyUp(); };
    btnClear.Click = [this] { btnClear_Click(); };
    btnExit.Click = [this] { btnExit_Click(); };
    btnExecute.Click = [this] { btnExecute_Click(); };
    btnReturn.Click = [this] { btnReturn_Click(); };
    btnClose.Click = [this] { btnClose_Click(); };
}

void tbrksql::applyLayout() {
    setSize(kFormWidth, kFormHeight);
    ui::placeControls(*this, kPlaces);
    xLabel[0]->setFont(ui::kDesignFont, ui::kDesignFontPoints, false);
    sqlText.setTag("Outline");
    Grid1.setTag("Outline");
}

}  // namespace tabrook

// tbrksql: the SQL console. The user types SQL and either executes it as an action statement inside
// a transaction on Ws (Execute) or lists the rows it returns, at most 2000, in a grid formatted by
// field type (Return). Handlers are spread over tbrksql_*.cpp by subject.
#pragma once

#include <array>
#include <optional>

#include "engine/dao/dao.h"
#include "ui/buttons.h"
#include "ui/form.h"
#include "ui/grid.h"
#include "ui/key_preview.h"
#include "ui/label.h"
#include "ui/text_box.h"

namespace tabrook {

class tbrksql : public ui::Form {
  public:
    tbrksql();

    // Controls of the design, in their order on the form.
    ui::CommandButton& btnExit;
    ui::CommandButton& btnClear;
    ui::CommandButton& btnReturn;
    ui::CommandButton& btnExecute;
    std::array<ui::Label*, 1> xLabel{};
    ui::TextBox& sqlText;
    ui::CommandButton& btnClose;
    ui::Grid& Grid1;
    ui::Panel3D& cWorking;

    // The recordset of the last Return SQL, closed as soon as the grid is filled.
    std::optional<Recordset> Rs;

    // Event handlers.
    void sqlText_KeyUp();
    void btnClear_Click();
    void btnExit_Click();
    void btnExecute_Click();
    void btnReturn_Click();
    void btnClose_Click();
    // Escape presses the cancel button, btnClose, while it is shown.
    void Form_KeyDown(int& keyCode);

    // A listing holds at most this many records.
    static constexpr int kMaxListed = 2000;

  protected:
    void Form_Load() override;
    void Form_Paint() override;

  private:
    void applyLayout();
    void showWorking();

    ui::KeyPreview keyPreview_;
};

}  // namespace tabrook

// AddIdx: the add-index dialog. The user names the index, picks its fields in order (ascending
// or descending), switches the Unique and Primary lamps and saves; Save appends one index to
// the table named TableName and closes the window, whether the engine took it or not.
#pragma once

#include <array>

#include "ui/buttons.h"
#include "ui/form.h"
#include "ui/image.h"
#include "ui/label.h"
#include "ui/list_box.h"
#include "ui/text_box.h"

namespace tabrook {

class TBRK;

class AddIdx : public ui::Form {
  public:
    explicit AddIdx(TBRK& main);

    std::array<ui::Label*, 3> CommLbl{};
    ui::TextBox& tName;
    ui::ListBox& List1;
    ui::CommandButton& AddA_Btn;
    ui::CommandButton& AddD_Btn;
    ui::CommandButton& Remove_Btn;
    ui::ListBox& List2;
    ui::Label& cUnique;
    ui::Image& Unique_Light;
    ui::Label& cPrimary;
    ui::Image& Primary_Light;
    ui::LineControl& Line1;
    ui::LineControl& Line2;
    ui::CommandButton& Save_Btn;
    ui::CommandButton& Cancel_Btn;

    void tName_Change();
    void List1_Click();
    void List2_Click();
    void AddA_Btn_Click();
    void AddD_Btn_Click();
    void Remove_Btn_Click();
    void Unique_Light_Click();
    void Primary_Light_Click();
    void cUnique_Click();
    void cPrimary_Click();
    void Save_Btn_Click();
    void Cancel_Btn_Click();

    // A lamp is on whenever it does not show the grey lamp.
    bool LampOn(const ui::Image& lamp) const;

  protected:
    void Form_Load() override;
    void Form_Unload() override;

  private:
    void applySaveRule();
    void toggleLamp(ui::Image& lamp);
    // The index's field-list text: List2's items joined by ";".
    std::string fieldListText() const;
    TBRK& main_;
};

}  // namespace tabrook

// ModFld: the modify-field dialog. Filled from the selected field, it offers the type changes the
// rebuild can convert, and on Modify rebuilds the table in modify mode with the field replaced.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ui/buttons.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/text_box.h"

namespace tabrook {

class TBRK;

class ModFld : public ui::Form {
  public:
    explicit ModFld(TBRK& main);

    std::array<ui::Label*, 6> CommLbl{};  // 0, 3, 4 and 5 are used
    ui::TextBox& tName;
    ui::DropDownList& cType;
    ui::TextBox& tSize;
    ui::CheckBox& iAutoInc;
    ui::CommandButton& Modify_Btn;
    ui::CommandButton& Cancel_Btn;
    ui::Panel3D& cWorking;

    // Window fields.
    std::string OldName;
    int16_t OldType = 0;
    int16_t OldSize = 0;
    int16_t NewType = 0;
    int16_t NewSize = 0;

    void cType_Click();
    void tName_Change();
    void tSize_Change();
    void tSize_LostFocus();
    void Modify_Btn_Click();
    void Cancel_Btn_Click();

  protected:
    void Form_Load() override;
    void Form_Unload() override;

  private:
    void applyModifyRule();
    TBRK& main_;
};

}  // namespace tabrook

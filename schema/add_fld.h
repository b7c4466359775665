// AddFld: the field dialog of Add New Table.. and Add New Field... One Save adds one field: in
// new-table mode the first Save creates the table with that field; later Saves append fields.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ui/buttons.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/text_box.h"

namespace tabrook {

class AddFld : public ui::Form {
  public:
    AddFld();

    std::array<ui::Label*, 6> CommLbl{};  // 0, 3, 4 and 5 are used
    ui::TextBox& tName;
    ui::DropDownList& cType;
    ui::TextBox& tSize;
    ui::CheckBox& iAutoInc;
    ui::CommandButton& Save_Btn;
    ui::CommandButton& Close_Btn;

    // Window fields.
    int16_t NewTableMode = 0;
    std::string TargetTable;
    int16_t ChosenType = 0;
    int16_t ChosenSize = 0;

    void cType_Click();
    void tName_Change();
    void tSize_Change();
    void tSize_LostFocus();
    void Save_Btn_Click();
    void Close_Btn_Click();

  protected:
    void Form_Load() override;
    void Form_Unload() override;

  private:
    // Enables Save when a name, a type and a size above 0 are there.
    void applySaveRule();
    // Makes entry `index` of cType the chosen one, running its click even when it already was.
    void chooseType(int index);
};

}  // namespace tabrook

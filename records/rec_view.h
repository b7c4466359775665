// RecView: the record viewer. One row per field of the table selected in the main window (a
// label and a value box, built at load), navigation over a dynaset of the table, the three modes
// (1 no record, 2 editing the current one, 3 a new one), editing, the "Add 'n' records" panel
// and the print menu. Handlers are spread over rec_view_*.cpp by subject.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/dao/dao.h"
#include "ui/buttons.h"
#include "ui/form.h"
#include "ui/image.h"
#include "ui/key_preview.h"
#include "ui/label.h"
#include "ui/menu.h"
#include "ui/text_box.h"

namespace tabrook {

class TBRK;

class RecView : public ui::Form {
  public:
    // `main` is the main window whose table and field lists say what to show.
    explicit RecView(TBRK& main);
    ~RecView() override;

    // Controls of the design.
    ui::CommandButton& Close_Btn;
    ui::CommandButton& Print_Btn;
    ui::CommandButton& Remove_Btn;
    ui::CommandButton& Add_Btn;
    ui::CommandButton& btnAddNo;
    ui::CommandButton& Update_Btn;
    ui::LineControl& Line1;
    ui::LineControl& Line2;
    ui::Label& cFName;
    ui::Label& cFValue;
    ui::Label& cRcount;
    ui::CommandButton& First_Btn;
    ui::CommandButton& Last_Btn;
    ui::CommandButton& PgUp_Btn;
    ui::CommandButton& PgDn_Btn;
    ui::Panel3D& pView;
    ui::VScrollBar& VScroll1;
    ui::Label& FormMess;
    ui::Panel3D& cWorking;
    ui::Panel3D& paAddNo;
    std::vector<ui::Label*> xlabel;
    ui::TextBox& tNum;
    ui::CommandButton& btnAddStart;
    ui::CommandButton& btnAddCancel;
    // The field rows: member 0 from the design, the others created at load.
    std::vector<ui::Label*> cName;
    std::vector<ui::TextBox*> tValue;
    // The print menu, popped up by Print_Btn; never in a menu bar.
    ui::Menu MenuPrintAll;
    ui::MenuItem& opPortrait;
    ui::MenuItem& opLandscape;

    // Window-level state.
    std::optional<Recordset> Rs;
    int16_t ViewMode = 0;
    int16_t RowOffset = 0;
    bool PrintLandscape = false;

    // Event handlers.
    void Form_KeyDown(int& keyCode);
    void tValue_KeyPress(int index, int& keyAscii);
    void VScroll1_Change();
    void First_Btn_Click();
    void Last_Btn_Click();
    void PgUp_Btn_Click();
    void PgDn_Btn_Click();
    void Close_Btn_Click();
    void Add_Btn_Click();
    void Update_Btn_Click();
    void Remove_Btn_Click();
    void btnAddNo_Click();
    void btnAddStart_Click();
    void btnAddCancel_Click();
    void Print_Btn_Click();
    void opPortrait_Click();
    void opLandscape_Click();

    // Window-level routines (no trap of their own).
    void ShowRecord();
    void SetMode(int16_t mode);
    void PlaceRows();
    static int ValueBoxWidth(int16_t typeCode);
    // Writes the value boxes into Rs's edit buffer, each field under the per-field error box.
    void WriteFields();

    int FieldCount() const { return static_cast<int>(tValue.size()); }

  protected:
    void Form_Load() override;
    void Form_Unload() override;

  private:
    void applyLayout();
    void connectHandlers();
    void loadRows();
    // Whether field i is written by WriteFields: in mode 2 only a box whose text the user changed.
    bool boxEdited(int i) const;
    // Locks the boxes of binary fields, and a Memo box whose shown text was cut.
    void lockBoxes(const std::vector<bool>& cutMemo);
    // After a printout: back to the record shown before it.
    void returnToRecord(const std::optional<Bookmark>& shown);
    void printRecords();
    // The value each field of a bulk run gets (nullopt: left to the engine); read once per run.
    std::vector<std::optional<Value>> sampleRecord();

    TBRK& main_;
    ui::KeyPreview keyPreview_;
    // Field types, attributes and names of Rs, by position.
    std::vector<int> fieldTypes_;
    std::vector<int32_t> fieldAttributes_;
    std::vector<std::string> fieldNames_;
    // The texts ShowRecord put into the boxes (mode 2), to tell which boxes the user edited.
    std::vector<std::string> shownTexts_;
};

}  // namespace tabrook

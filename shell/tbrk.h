// TBRK: the main window. It shows the open database's name, its user tables, the selected
// table's fields and indexes, and carries the Database, Table and Records menus. Its handlers
// are spread over tbrk_*.cpp by subject; the controls' places are in tbrk_layout.cpp.
#pragma once

#include <array>

#include "ui/buttons.h"
#include "ui/file_dialog.h"
#include "ui/form.h"
#include "ui/grid.h"
#include "ui/image.h"
#include "ui/label.h"
#include "ui/list_box.h"

namespace tabrook {

class TBRK : public ui::Form {
public:
    TBRK();

    // Controls, in their order on the form.
    std::array<ui::Label*, 4> CommLbl{};
    ui::Panel3D& cDbName;
    ui::LineControl& Line1;
    ui::LineControl& Line2;
    ui::ListBox& List1;
    ui::ListBox& List2;
    ui::Grid& Grid1;
    ui::Panel3D& Panel3D1;
    ui::Panel3D& cWorking;
    ui::PictureStrip& PicBar;
    ui::CommonDialog CMDialog1;

    // Menus.
    ui::Menu& DbMenu;
    ui::MenuItem& Open_Op;
    ui::MenuItem& Close_Op;
    ui::MenuItem& sql_Op;
    ui::MenuItem& NewTable_Op;
    ui::Menu& Print_Op;
    ui::MenuItem& opPrintAll;
    ui::MenuItem& opPrintOne;
    ui::MenuItem& Repair_Op;
    ui::MenuItem& Compress_Op;
    ui::MenuItem& About_Op;
    ui::MenuItem& Exit_Op;
    ui::Menu& TableMenu;
    ui::MenuItem& AddField_Op;
    ui::MenuItem& Modify_Op;
    ui::MenuItem& Remove_Op;
    ui::MenuItem& AddIndex_Op;
    ui::MenuItem& RemoveIndex_Op;
    ui::MenuItem& RenTable_Op;
    ui::MenuItem& DelTable_Op;
    ui::Menu& RecordMenu;
    ui::MenuItem& View_Op;
    ui::MenuItem& RemoveAll_Op;

    // Event handlers.
    void DbMenu_Click();
    void TableMenu_Click();
    void Open_Op_Click();
    void Close_Op_Click();
    void About_Op_Click();
    void Exit_Op_Click();
    void List1_Click();
    void List2_Click();

    // Commands defined in the window folders above the shell.
    void NewTable_Op_Click();     // schema/
    void AddField_Op_Click();     // schema/
    void Modify_Op_Click();       // schema/
    void Remove_Op_Click();       // schema/
    void AddIndex_Op_Click();     // schema/
    void RemoveIndex_Op_Click();  // schema/
    void RenTable_Op_Click();     // schema/
    void DelTable_Op_Click();     // schema/
    void View_Op_Click();         // records/
    void sql_Op_Click();          // sqlconsole/
    void Repair_Op_Click();       // maintenance/
    void Compress_Op_Click();     // maintenance/
    void RemoveAll_Op_Click();    // maintenance/
    void opPrintAll_Click();      // printing/
    void opPrintOne_Click();      // printing/

protected:
    void Form_Load() override;
    void Form_Paint() override;
    void Form_Unload() override;

private:
    void applyLayout();
    void connectHandlers();
    // The items that Open Database, Close Database and the load switch off.
    void disableDatabaseItems();
    // Clears both lists and cuts the index grid back to its heads row.
    void clearLists();
};

// The credit line shown in Panel3D1.
extern const char* const kCreditLine;

}  // namespace tabrook

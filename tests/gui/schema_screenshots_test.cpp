// Screenshots of the field, modify-field and add-index dialogs as a user fills them, saved into
// the build folder's screenshots/ for people to look at.
#include <QApplication>
#include <filesystem>

#include "schema/add_fld.h"
#include "schema/add_idx.h"
#include "schema/mod_fld.h"
#include "tests/gui/gui_helpers.h"
#include "tests/gui/schema_fixture.h"

namespace tabrook::testing {
namespace {

// Runs pending events before grabbing, so that edits a modal step has just made are painted, then
// saves the window's image and checks that the file exists and holds more than 1000 bytes.
// ASSERT_TRUE returns from this function only: a missing file skips the size check, but the
// calling step goes on to close its dialog.
void shoot(ui::Form& dialog, const std::string& name) {
    QApplication::processEvents();
    const std::string saved = saveScreenshot(dialog.window().grab().toImage(), name);
    ASSERT_TRUE(std::filesystem::exists(saved)) << saved;
    EXPECT_GT(std::filesystem::file_size(saved), 1000u) << saved;
}

TEST_F(SchemaTest, ScreenshotsOfTheStructureDialogs) {
    openShop();
    select("People", 1);
    // Queued before the menu action, because the trigger blocks while the dialog is open; the step
    // must end by closing it. The cast is unchecked, so each step has to match the dialog opened
    // next.
    script.onModal([](ui::Form& f) {
        auto& d = static_cast<AddFld&>(f);
        d.tName.setText("Phone");
        d.cType.setListIndex(0);
        d.tSize.setText("24");
        shoot(d, "schema_addfld");
        d.Close_Btn.button()->click();
    });
    form->TableMenu_Click();
    form->AddField_Op.action()->trigger();

    select("People", 1);
    script.onModal([](ui::Form& f) {
        auto& d = static_cast<ModFld&>(f);
        d.tName.setText("FullName");
        d.tSize.setText("80");
        shoot(d, "schema_modfld");
        // Shown by hand, since no modification runs here.
        d.cWorking.setVisible(true);
        shoot(d, "schema_modfld_working");
        d.Cancel_Btn.button()->click();
    });
    form->TableMenu_Click();
    form->Modify_Op.action()->trigger();

    select("People");
    script.onModal([](ui::Form& f) {
        auto& d = static_cast<AddIdx&>(f);
        d.tName.setText("CityAmount");
        clickListItem(d.List1, 2);
        d.AddA_Btn.button()->click();
        clickListItem(d.List1, 3);
        d.AddD_Btn.button()->click();
        d.Unique_Light.Click();
        shoot(d, "schema_addidx");
        d.Cancel_Btn.button()->click();
    });
    form->TableMenu_Click();
    form->AddIndex_Op.action()->trigger();
}

}  // namespace
}  // namespace tabrook::testing

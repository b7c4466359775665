// Screenshots of the record viewer for people to look at: its three modes and the add panel open,
// saved into the build folder's screenshots/.
#include <filesystem>

#include "tests/gui/records_fixture.h"

namespace tabrook::testing {
namespace {

// Pending events run first so that the window has painted its latest state before it is grabbed.
// The existence check must be an ASSERT, because file_size throws for a missing file; it ends only
// this helper, not the calling test. The size limit catches an image file with next to nothing in
// it.
void shoot(RecView& v, const std::string& name) {
    QApplication::processEvents();
    const std::string path = saveScreenshot(v.window().grab().toImage(), name);
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_GT(std::filesystem::file_size(path), 1000u) << path;
}

TEST_F(RecViewTest, ScreenshotsOfTheViewerInItsThreeModesAndWithThePanelOpen) {
    std::vector<FieldSpec> fields = {{"Id", 4, 4, fieldattr::AutoIncrement},
                                     {"Name", 10, 40},
                                     {"In stock", 1, 1},
                                     {"Shelf", 2, 1},
                                     {"Quantity", 3, 2},
                                     {"Price", 5, 8},
                                     {"Weight", 6, 4},
                                     {"Ratio", 7, 8},
                                     {"Added", 8, 8},
                                     {"Notes", 12},
                                     {"Supplier", 10, 30},
                                     {"Code", 4, 4}};
    // Currency counts ten-thousandths, so 45900 shows as 4.59. The date 45292.5 is noon on
    // 2024-01-01, the half being half a day.
    makeTable("Products", fields,
              {{Value(), Value::text("Brass hinge, 50 mm"), Value::boolean(true), Value::byte(12),
                Value::integer(340), Value::currency({45900}), Value::single(0.25f),
                Value::dbl(1.5), Value::date({45292.5}), Value::text("Sold in pairs"),
                Value::text("Norbury & Sons"), Value::longInt(1007)}});
    // The second table needs its own file name, since makeTable would otherwise create rec.mdb
    // again. It also opens what it creates, so rec.mdb has to be reopened before Products can be
    // clicked.
    makeTable("Empty", {{"Name", 10, 20}, {"Qty", 3, 2}}, {}, {}, "empty.mdb");
    openFile(dir.file("rec.mdb"));
    view("Products", -1, [&](RecView& v) {
        shoot(v, "recview_mode2");
        v.Add_Btn.button()->click();
        typeInto(*v.tValue[1], "New product");
        shoot(v, "recview_mode3");
        // First leaves the new-record mode, so the panel is pictured over an existing record and
        // not over the half-typed one.
        v.First_Btn.button()->click();
        v.btnAddNo.button()->click();
        shoot(v, "recview_add_panel");
    });
    openFile(dir.file("empty.mdb"));
    view("Empty", -1, [&](RecView& v) { shoot(v, "recview_mode1"); });
}

}  // namespace
}  // namespace tabrook::testing

// The viewer's print menu on a real table with the recording printer: Print All pops up the menu,
// Portrait and Landscape hand their orientation to the record printout, and afterwards the viewer
// is back on the record it showed.
#include "tests/gui/printing_recorder.h"
#include "tests/gui/records_fixture.h"

namespace tabrook::testing {
namespace {

TEST_F(RecViewTest, PrintAllPrintsEveryRecordAndReturnsToTheRecordShown) {
    PrinterRecorder recorder{6400, 9600};
    ui::PrinterDeviceScope deviceScope{recorder};
    makeTable("Letters", {{"L", 10, 5}},
              {{Value::text("aa")}, {Value::text("bb")}, {Value::text("cc")}});
    script.choosePopupItem("opLandscape");
    script.choosePopupItem("opPortrait");
    view("Letters", -1, [&](RecView& v) {
        v.PgDn_Btn.button()->click();
        v.Print_Btn.button()->click();
        EXPECT_TRUE(v.PrintLandscape);
        EXPECT_EQ(AppState.FormArgs[0], "");
        EXPECT_EQ(v.tValue[0]->Text(), "bb");
        v.PgDn_Btn.button()->click();  // the recordset is back on "bb" too
        EXPECT_EQ(v.tValue[0]->Text(), "cc");
        v.Print_Btn.button()->click();
        EXPECT_FALSE(v.PrintLandscape);
        v.PgUp_Btn.button()->click();
        EXPECT_EQ(v.tValue[0]->Text(), "bb");
    });
    EXPECT_TRUE(script.messages().empty());
    int documents = 0, landscape = 0;
    for (const PrintEvent& e : recorder.events()) {
        if (e.kind == PrintEvent::EndDoc) ++documents;
        if (e.kind == PrintEvent::Orientation && e.orientation == ui::orientation::Landscape)
            ++landscape;
    }
    EXPECT_EQ(documents, 2);
    EXPECT_EQ(landscape, 1);
    int printed = 0;
    for (const PrintEvent& e : recorder.texts())
        printed += e.text == "aa" || e.text == "bb" || e.text == "cc";
    EXPECT_EQ(printed, 6);
}

}  // namespace
}  // namespace tabrook::testing

// The record viewer on a copy of the sample database the build writes: products with pictures
// shown as their size, and a customer with orders whose removal the relationship refuses.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <filesystem>

#include "tests/gui/records_fixture.h"
#include "ui/text_box_selection.h"

namespace tabrook::testing {
namespace {

std::string sampleDatabase() {
    const QString path =
        QCoreApplication::applicationDirPath() + "/../../samples/Tabrook Sample.mdb";
    return QFileInfo::exists(path) ? QDir::cleanPath(path).toStdString() : "";
}

class RecViewSampleTest : public RecViewTest {
  protected:
    void SetUp() override {
        RecViewTest::SetUp();
        const std::string sample = sampleDatabase();
        if (sample.empty()) GTEST_SKIP() << "the sample database was not built";
        std::filesystem::copy_file(sample, dir.file("sample.mdb"));
        openFile(dir.file("sample.mdb"));
    }
};

TEST_F(RecViewSampleTest, ProductsShowTheirPicturesAsSizeAndBytes) {
    view("Products", -1, [&](RecView& v) {
        ASSERT_EQ(v.FieldCount(), 6);
        EXPECT_EQ(v.cName[5]->Caption(), "Picture");
        EXPECT_NE(v.tValue[5]->Text().find(" bytes: "), std::string::npos) << v.tValue[5]->Text();
        EXPECT_EQ(ui::SelStart(*v.tValue[5]), 0);  // the size, at the start, is in view
        QApplication::processEvents();
        saveScreenshot(v.window().grab().toImage(), "recview_sample_products");
    });
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(RecViewSampleTest, ARemovalTheRelationshipRefusesKeepsTheCustomerShown) {
    script.answerMessage(6);  // "Remove current record?"
    script.answerMessage(1);  // the error box
    std::string shown;
    view("Customers", -1, [&](RecView& v) {
        v.PgDn_Btn.button()->click();
        shown = v.tValue[1]->Text();
        const std::string count = v.cRcount.Caption();
        v.Remove_Btn.button()->click();
        EXPECT_EQ(v.tValue[1]->Text(), shown);
        EXPECT_EQ(v.cRcount.Caption(), count);
        EXPECT_EQ(v.ViewMode, 2);
    });
    const auto boxes = script.messages();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].text.find("in section remove btn"), std::string::npos) << boxes[1].text;
    bool stillThere = false;
    for (const auto& row : tableTexts("Customers")) stillThere = stillThere || row[1] == shown;
    EXPECT_TRUE(stillThere);
}

}  // namespace
}  // namespace tabrook::testing

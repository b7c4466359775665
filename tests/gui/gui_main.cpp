// Entry point of the GUI tests: one QApplication (offscreen unless told otherwise) for all.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "ui/fonts.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    tabrook::ui::installFontSubstitutions();
    QApplication::setFont(tabrook::ui::designFont("MS Sans Serif", 8.25, false));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

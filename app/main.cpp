// The program: starts Qt with the designs' fonts and shows the main window; it ends when the
// main window has unloaded. It reads no arguments, settings or environment of its own.
#include <QApplication>

#include "shell/tbrk.h"
#include "ui/fonts.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tabrook");
    tabrook::ui::installFontSubstitutions();
    QApplication::setFont(tabrook::ui::designFont("MS Sans Serif", 8.25, false));
    tabrook::TBRK mainWindow;
    mainWindow.Show();
    if (mainWindow.IsUnloaded()) return 0;
    return QApplication::exec();
}

// QtPrompter: the real dialogs.
#include "ui/qt_prompter.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "ui/form.h"
#include "ui/menu.h"

namespace tabrook::ui {
namespace {

// Answers message, input, file, menu and modal window requests with Qt's own dialogs, each of
// which blocks until the user is done. A message style is split into icon, button set and default
// button, and the clicked button is turned back into an answer code through the same button table.
// Prompts pass through boxText, where CR LF must be replaced before a lone CR, or each pair would
// become two line breaks.
QString boxText(const std::string& text) {
    return QString::fromStdString(text).replace("\r\n", "\n").replace('\r', '\n');
}

QMessageBox::Icon iconFor(int style) {
    // The icon sits in bits 4 to 6, apart from the buttons in bits 0 to 2: style 49 gives 48 here
    // and button set 1 below.
    switch (style & 0x70) {
        case 16: return QMessageBox::Critical;
        case 32: return QMessageBox::Question;
        case 48: return QMessageBox::Warning;
        case 64: return QMessageBox::Information;
        default: return QMessageBox::NoIcon;
    }
}

// The buttons of a button style, in order, with the answer code each gives.
std::vector<std::pair<QMessageBox::StandardButton, int>> buttonsFor(int style) {
    using B = QMessageBox;
    switch (style & 7) {
        case 1: return {{B::Ok, 1}, {B::Cancel, 2}};
        case 2: return {{B::Abort, 3}, {B::Retry, 4}, {B::Ignore, 5}};
        case 3: return {{B::Yes, 6}, {B::No, 7}, {B::Cancel, 2}};
        case 4: return {{B::Yes, 6}, {B::No, 7}};
        case 5: return {{B::Retry, 4}, {B::Cancel, 2}};
        default: return {{B::Ok, 1}};
    }
}

}  // namespace

// Reads the filter as pairs: "Text|*.txt;*.log" becomes "Text (*.txt *.log)". Qt takes the
// patterns from the parentheses, so a description that already has some stays as it is. A last
// description without a pattern is dropped.
QString qtNameFilters(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        QString description = parts[i];
        filters << (description.contains('(') ? description : description + " (" + patterns + ")");
    }
    return filters.join(";;");
}

int QtPrompter::messageBox(const MessageRequest& request) {
    QMessageBox box(iconFor(request.style), QString::fromStdString(request.title),
                    boxText(request.prompt), QMessageBox::NoButton, QApplication::activeWindow());
    const auto buttons = buttonsFor(request.style);
    for (const auto& [button, code] : buttons) box.addButton(button);
    // Style 292 is 256 + 32 + 4: position 1 of Yes and No, so No is the default. A position past
    // the last button falls back to the first.
    const size_t defaultPosition = (request.style >> 8) & 3;
    box.setDefaultButton(buttons[defaultPosition < buttons.size() ? defaultPosition : 0].first);
    box.exec();
    for (const auto& [button, code] : buttons)
        if (box.clickedButton() == box.button(button)) return code;
    return buttons.size() == 1 ? 1 : 2;  // closed without a button: OK or Cancel
}

std::optional<std::string> QtPrompter::inputBox(const InputRequest& request) {
    bool ok = false;
    const QString text = QInputDialog::getText(
        QApplication::activeWindow(), QString::fromStdString(request.title),
        boxText(request.prompt), QLineEdit::Normal, QString::fromStdString(request.defaultText), &ok);
    // The flag is needed because a cancelled dialog and an empty text confirmed with OK both
    // return an empty string.
    if (!ok) return std::nullopt;
    return text.toStdString();
}

std::optional<std::string> QtPrompter::openFile(const FileRequest& request) {
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.title),
                       QString::fromStdString(request.initDir));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExt));
    // An empty filter yields one empty piece, which SkipEmptyParts removes, so no blank filter is
    // offered.
    const QStringList filters = qtNameFilters(request.filter).split(";;", Qt::SkipEmptyParts);
    dialog.setNameFilters(filters);
    // filterIndex counts from 1; a value outside the list leaves the dialog's own choice in place.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    if (!request.fileName.empty()) dialog.selectFile(QString::fromStdString(request.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

MenuItem* QtPrompter::popupMenu(Menu& menu) {
    // Returns a null action when the menu is dismissed; otherwise the item is found by comparing
    // action pointers.
    QAction* chosen = menu.menu()->exec(QCursor::pos());
    for (const auto& item : menu.items())
        if (item->action() == chosen) return item.get();
    return nullptr;
}

void QtPrompter::beep() { QApplication::beep(); }

void QtPrompter::showModal(Form& form) {
    QEventLoop loop;
    // Set before the window is shown, so that an unload during show is noticed too.
    form.setUnloadedHook([&loop] { loop.quit(); });
    // Must come before show, since a change of modality has no effect on a window already visible.
    form.window().setWindowModality(Qt::ApplicationModal);
    form.window().show();
    // A quit sent before exec has started is lost, so entering the loop for a form already
    // unloaded would never return.
    if (!form.IsUnloaded()) loop.exec();
    // The hook refers to the local loop and must not outlive it.
    form.setUnloadedHook(nullptr);
}

}  // namespace tabrook::ui

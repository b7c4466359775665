// RecView's print menu: Print All pops up Portrait / Landscape, each hands the orientation to the
// record printout; afterwards the viewer returns to the record it showed.
#include "printing/print_records.h"
#include "records/rec_view.h"
#include "shell/app_state.h"
#include "shell/error_trap.h"

namespace tabrook {

void RecView::Print_Btn_Click() {
    Trap("print btn", [&] { PopupMenu(MenuPrintAll); });
}

void RecView::opPortrait_Click() {
    const std::string section = "op portrait";
    Trap(section, [&] { PrintLandscape = false; });
    Trap(section, [&] { AppState.FormArgs[0] = "P"; });
    Trap(section, [&] { printRecords(); });
}

void RecView::opLandscape_Click() {
    const std::string section = "op landscape";
    Trap(section, [&] { PrintLandscape = true; });
    Trap(section, [&] { AppState.FormArgs[0] = "L"; });
    Trap(section, [&] { printRecords(); });
}

void RecView::printRecords() {
    std::optional<Bookmark> shown;
    if (!Rs->Eof() && !Rs->Bof()) shown = Rs->GetBookmark();
    PrintRecords(*Rs, PrintLandscape);
    returnToRecord(shown);
}

void RecView::returnToRecord(const std::optional<Bookmark>& shown) {
    // Without a record shown before, the printout's walk left Rs at its end, as it was.
    if (shown) Rs->SetBookmark(*shown);
}

}  // namespace tabrook

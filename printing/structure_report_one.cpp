// "Current Table": the structure of the table selected in the table list, in one column, rows
// 1.2 lines apart, a new page at line 4 when a row passes line 64 or would reach below the page.
#include <optional>

#include "printing/page_grid.h"
#include "printing/structure_report.h"
#include "printing/structure_rows.h"
#include "shell/app_state.h"
#include "shell/error_trap.h"
#include "shell/tbrk.h"
#include "ui/printer.h"
#include "ui/screen.h"

namespace tabrook {
namespace {

// Prints the structure of one table: a centred title, the table's name, a row for each field, a
// row for each index and a closing rule. PrintCurrentTable carries the position in
// AppState.PrintLine, which breakPageAfterRow sets back to the first line on a new page. The
// printing steps run under traps, so the line is advanced outside them. The two panel functions
// also serve the report on all tables.
constexpr const char* kSection = "n/a";
constexpr StructureColumns kColumns{0, 15, 32, 37};
constexpr double kLastLine = 64;
constexpr double kFirstLine = 4;

void trap(const std::function<void()>& step) {
    Trap(kSection, step);
}

// After a row: a new page when the next row would pass the page's last row line.
void breakPageAfterRow() {
    trap([] {
        if (AsLines(AppState.PrintLine) > RowLimit(kLastLine, kFirstLine)) {
            ui::Printer().NewPage();
            AppState.PrintLine = Lines(kFirstLine);
        }
    });
}

}  // namespace

void ShowPrintingPanel(TBRK& form, const char* section) {
    Trap(section, [&] { form.cWorking.setCaption("Printing ! Please Wait..."); });
    Trap(section, [&] { form.cWorking.setVisible(true); });
    // Painted at once, as the report then runs on without a pause.
    Trap(section, [&] { form.cWorking.Refresh(); });
}

void HidePrintingPanel(TBRK& form, const char* section) {
    Trap(section, [&] { form.cWorking.setVisible(false); });
    // The maintenance commands show this same panel without setting a caption, so theirs has to be
    // put back.
    Trap(section, [&] { form.cWorking.setCaption("Working ! Please Wait..."); });
}

void PrintCurrentTable(TBRK& form) {
    auto& printer = ui::Printer();
    trap([&] { printer.setDocumentName("Table Structure"); });
    trap([&] { printer.setFontName("Times New Roman"); });
    trap([&] { printer.setFontSize(10); });
    // Measured after the font is set, so columns and line height match the type the rows are
    // printed in.
    MeasurePrinter(kSection);
    ShowPrintingPanel(form, kSection);

    trap([&] { printer.setFontBold(true); });
    trap([&] { printer.setFontUnderline(true); });
    trap([&] { PrintAt(0, 1, "CE", "Table Structure within - " + AppState.DbTitle); });
    trap([&] { printer.setFontBold(false); });
    trap([&] { printer.setFontUnderline(false); });
    trap([&] { printer.setFontSize(10); });

    AppState.PrintLine = Lines(kFirstLine);
    trap([] { ui::Screen::setMousePointer(ui::pointer::Hourglass); });

    // Stays empty when the lookup below fails.
    std::optional<TableDef> table;
    trap([&] { table = AppState.Db->TableDefs()[form.List1.ItemData(form.List1.ListIndex())]; });
    // Steps that need the table fail with error 91 inside their trap instead of reading an empty
    // optional.
    auto theTable = [&]() -> const TableDef& {
        if (!table) throw EngineError(91, "No table is selected.");
        return *table;
    };

    trap([&] { PrintTableNameLine(kSection, 0, AppState.PrintLine, theTable()); });
    AppState.PrintLine = PlusLines(AppState.PrintLine, 2);
    PrintFieldHeadings(kSection, kColumns, 0, AppState.PrintLine);
    trap([] { PrintRule(0, 37, PlusLines(AppState.PrintLine, 1.1), 2); });
    AppState.PrintLine = PlusLines(AppState.PrintLine, 1.6);

    trap([&] {
        const Fields fields = theTable().Fields();
        const int count = fields.Count();
        for (int i = 0; i < count; ++i) {
            trap([&] { PrintFieldRow(kSection, kColumns, 0, AppState.PrintLine, fields[i]); });
            // Advanced even when the row failed, so the next field gets its own line. The first
            // row is on 7.6 and the 48th on 64.0; on a tall enough page the break comes after that
            // one, at 65.2.
            AppState.PrintLine = PlusLines(AppState.PrintLine, 1.2);
            breakPageAfterRow();
        }
    });

    AppState.PrintLine = PlusLines(AppState.PrintLine, 1);
    // The index headings and their first row are not left hanging below the page.
    trap([] {
        // 1.5 is the distance from the headings to the first index row. The second test keeps a
        // very short page from being turned while still at its first line.
        if (AsLines(AppState.PrintLine) + 1.5 > LastFittingLine() &&
            AsLines(AppState.PrintLine) > kFirstLine) {
            ui::Printer().NewPage();
            AppState.PrintLine = Lines(kFirstLine);
        }
    });
    PrintIndexHeadings(kSection, kColumns, 0, AppState.PrintLine);
    trap([] { PrintRule(0, 37, PlusLines(AppState.PrintLine, 1.1), 1); });
    AppState.PrintLine = PlusLines(AppState.PrintLine, 1.5);

    trap([&] {
        const Indexes indexes = theTable().Indexes();
        const int count = indexes.Count();
        for (int i = 0; i < count; ++i) {
            trap([&] { PrintIndexRow(kSection, kColumns, 0, AppState.PrintLine, indexes[i]); });
            AppState.PrintLine = PlusLines(AppState.PrintLine, 1.2);
            breakPageAfterRow();
        }
    });

    trap([] { PrintRule(0, 37, PlusLines(AppState.PrintLine, 0.8), 4); });
    AppState.PrintLine = PlusLines(AppState.PrintLine, 1);

    trap([&] { printer.EndDoc(); });
    trap([] { ui::Screen::setMousePointer(ui::pointer::Default); });
    HidePrintingPanel(form, kSection);
}

}  // namespace tabrook

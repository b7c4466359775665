// "All Tables": the structure of every user table, in a left and a right half of each page
// (column offset 0 or 42). A table that will not fit below the current line moves to the next
// half; rows that pass line 64, or would reach below the page, continue in the next half. A page
// too narrow for the right half has only left halves.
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

constexpr const char* kSection = "print all";
constexpr StructureColumns kColumns{0, 13, 28, 32};
constexpr int16_t kRightHalf = 42;
constexpr double kLastLine = 64;
constexpr double kFirstLine = 4;

void trap(const std::function<void()>& step) {
    Trap(kSection, step);
}

// Whether the right half's columns start inside the page; on a page too narrow for them every
// half is a left half on a page of its own, so no row goes where it cannot print.
bool rightHalfFits() {
    bool fits = true;
    trap([&] {
        fits = AppState.LeftMargin + (kRightHalf + kColumns[3]) * AppState.CharWidth <
               ui::Printer().ScaleWidth();
    });
    return fits;
}

struct Halves {
    int16_t offset = 0;
    bool rightHalf = true;

    // The next half: the right half of this page at `sameLineFirst`, or a new page at line 4.
    void moveOn(double sameLineFirst) {
        if (offset == kRightHalf || !rightHalf) {
            trap([] { ui::Printer().NewPage(); });
            AppState.PrintLine = Lines(kFirstLine);
            offset = 0;
        } else {
            AppState.PrintLine = Lines(sameLineFirst);
            offset = kRightHalf;
        }
    }
    // After a row: the next half when the line has passed the half's last row line.
    void breakAfterRow(double sameLineFirst) {
        bool full = false;
        trap([&] { full = AsLines(AppState.PrintLine) > RowLimit(kLastLine, kFirstLine); });
        if (full) moveOn(sameLineFirst);
    }
    // Before a heading line: the next half when it would reach below the page.
    void keepOnPage(double extraLines) {
        bool below = false;
        trap([&] {
            below = AsLines(AppState.PrintLine) + extraLines > LastFittingLine() &&
                    AsLines(AppState.PrintLine) > kFirstLine;
        });
        if (below) moveOn(kFirstLine);
    }
    void rule(Currency line, int16_t pen) const {
        const int16_t from = offset == kRightHalf ? kRightHalf : 0;
        const int16_t indent = offset == kRightHalf ? 0 : kRightHalf;
        trap([&] { PrintRule(from, indent, line, pen); });
    }
};

void printTable(const TableDef& table, Halves& halves) {
    bool system = false;
    int fieldCount = 0, indexCount = 0;
    trap([&] { system = table.IsSystem(); });
    if (system) return;
    trap([&] { fieldCount = table.Fields().Count(); });
    trap([&] { indexCount = table.Indexes().Count(); });
    bool tooLong = false;
    trap([&] {
        tooLong =
            fieldCount + indexCount + AsLines(AppState.PrintLine) > RowLimit(kLastLine, kFirstLine);
    });
    if (tooLong) halves.moveOn(kFirstLine);

    PrintTableNameLine(kSection, halves.offset, AppState.PrintLine, table);
    AppState.PrintLine = PlusLines(AppState.PrintLine, 1);

    halves.keepOnPage(1.2);
    PrintFieldHeadings(kSection, kColumns, halves.offset, AppState.PrintLine);
    halves.rule(PlusLines(AppState.PrintLine, 0.9), 2);
    AppState.PrintLine = PlusLines(AppState.PrintLine, 1.2);
    trap([&] {
        const Fields fields = table.Fields();
        for (int i = 0; i < fieldCount; ++i) {
            trap([&] {
                PrintFieldRow(kSection, kColumns, halves.offset, AppState.PrintLine, fields[i]);
            });
            AppState.PrintLine = PlusLines(AppState.PrintLine, 1);
            halves.breakAfterRow(kFirstLine);
        }
    });

    AppState.PrintLine = PlusLines(AppState.PrintLine, 0.3);
    halves.keepOnPage(1.2);
    PrintIndexHeadings(kSection, kColumns, halves.offset, AppState.PrintLine);
    halves.rule(PlusLines(AppState.PrintLine, 0.9), 1);
    AppState.PrintLine = PlusLines(AppState.PrintLine, 1.2);
    trap([&] {
        const Indexes indexes = table.Indexes();
        for (int i = 0; i < indexCount; ++i) {
            trap([&] {
                PrintIndexRow(kSection, kColumns, halves.offset, AppState.PrintLine, indexes[i]);
            });
            AppState.PrintLine = PlusLines(AppState.PrintLine, 1);
            halves.breakAfterRow(3);
        }
    });

    halves.rule(PlusLines(AppState.PrintLine, 0.2), 2);
    AppState.PrintLine = PlusLines(AppState.PrintLine, 1);
}

}  // namespace

void PrintAllTables(TBRK& form) {
    auto& printer = ui::Printer();
    trap([&] { printer.setDocumentName("Table Structures"); });
    MeasurePrinter(kSection);
    trap([] { PrintAt(0, 0, "", ""); });
    trap([&] { printer.setFontName("Times New Roman"); });
    trap([&] { printer.setFontSize(10); });
    ShowPrintingPanel(form, kSection);

    trap([&] { printer.setFontBold(true); });
    trap([&] { printer.setFontUnderline(true); });
    trap([&] { PrintAt(0, 1, "CE", "Table Structures for - " + AppState.DbTitle); });
    trap([&] { printer.setFontBold(false); });
    trap([&] { printer.setFontUnderline(false); });
    trap([&] { printer.setFontSize(8); });

    AppState.PrintLine = Lines(kFirstLine);
    trap([] { ui::Screen::setMousePointer(ui::pointer::Hourglass); });
    Halves halves;
    halves.rightHalf = rightHalfFits();

    trap([&] {
        const TableDefs tables = AppState.Db->TableDefs();
        const int count = tables.Count();
        for (int i = 0; i < count; ++i) {
            trap([&] { printTable(tables[i], halves); });
        }
    });

    trap([&] { printer.EndDoc(); });
    trap([] { ui::Screen::setMousePointer(ui::pointer::Default); });
    HidePrintingPanel(form, kSection);
}

}  // namespace tabrook

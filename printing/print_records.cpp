// The record printout: the field names on line 1, then one record per line from line 3, each
// field in its band of columns (a Text field its size + 1, others 10; Memo fields left out).
// A page holds records up to line 112 (portrait) or 78 (landscape), or fewer on a short page.
#include "printing/print_records.h"

#include <vector>

#include "engine/value/text_form.h"
#include "printing/page_grid.h"
#include "shell/app_state.h"
#include "shell/error_trap.h"
#include "ui/printer.h"
#include "ui/screen.h"

namespace tabrook {
namespace {

constexpr const char* kSection = "Print All";
constexpr int kMemo = 12;
constexpr int kText = 10;
constexpr double kFirstRecordLine = 3;

void trap(const std::function<void()>& step) {
    Trap(kSection, step);
}

struct Band {
    int position;  // among the recordset's fields
    int16_t columns;
};

// The printed fields in order with their bands.
std::vector<Band> bandsOf(const Fields& fields) {
    std::vector<Band> bands;
    const int count = fields.Count();
    for (int i = 0; i < count; ++i) {
        trap([&] {
            const Field field = fields[i];
            const int type = field.Type();
            if (type == kMemo) return;
            bands.push_back({i, static_cast<int16_t>(type == kText ? field.Size() + 1 : 10)});
        });
    }
    return bands;
}

// A value's text (a Yes/No value as "True" or "False") up to its first line feed, cut so that it
// ends a blank's width before the next band.
std::string cellText(const Value& value, int16_t bandColumns) {
    std::string text = value.kind() == Value::Kind::Boolean ? (value.asBoolean() ? "True" : "False")
                                                            : textOf(value);
    if (const size_t lf = text.find('\n'); lf != std::string::npos) text.resize(lf);
    auto& printer = ui::Printer();
    return FitToWidth(text, bandColumns * AppState.CharWidth - printer.TextWidth(" "));
}

}  // namespace

void PrintRecords(Recordset& Rs, bool PrintLandscape) {
    auto& printer = ui::Printer();
    trap([] { ui::Screen::setMousePointer(ui::pointer::Hourglass); });
    trap([&] { printer.setDocumentName("Record Printout"); });
    MeasurePrinter(kSection);
    trap([&] {
        if (AppState.FormArgs[0] == "L") printer.setOrientation(ui::orientation::Landscape);
    });
    trap([] { PrintAt(0, 0, "", ""); });
    AppState.FormArgs[0].clear();
    trap([&] { printer.setFontName("Times New Roman"); });
    trap([&] { printer.setFontSize(8); });
    AppState.PrintLine = Lines(1);

    std::vector<Band> bands;
    trap([&] { bands = bandsOf(Rs.Fields()); });
    int16_t column = 0;
    for (const Band& band : bands) {
        trap([&] { PrintAt(column, AppState.PrintLine, "", Rs.Fields()[band.position].Name()); });
        column = static_cast<int16_t>(column + band.columns);
    }

    AppState.PrintLine = Lines(kFirstRecordLine);
    // From the first record, wherever the recordset stands (before the first record included).
    trap([&] {
        if (!(Rs.Bof() && Rs.Eof())) Rs.MoveFirst();
    });
    const double lastLine = PrintLandscape ? 78 : 112;
    bool atEnd = true;
    trap([&] { atEnd = Rs.Eof(); });
    while (!atEnd) {
        column = 0;
        for (const Band& band : bands) {
            trap([&] {
                PrintAt(column, AppState.PrintLine, "",
                        cellText(Rs.Fields()[band.position].GetValue(), band.columns));
            });
            column = static_cast<int16_t>(column + band.columns);
        }
        AppState.PrintLine = PlusLines(AppState.PrintLine, 1);
        trap([&] {
            if (AsLines(AppState.PrintLine) > RowLimit(lastLine, kFirstRecordLine)) {
                printer.NewPage();
                AppState.PrintLine = Lines(kFirstRecordLine);
            }
        });
        // A recordset that cannot move on ends the printout rather than printing a record forever.
        atEnd = true;
        trap([&] {
            Rs.MoveNext();
            atEnd = Rs.Eof();
        });
    }

    trap([&] { printer.EndDoc(); });
    trap([&] { printer.setOrientation(ui::orientation::Portrait); });
    trap([] { ui::Screen::setMousePointer(ui::pointer::Default); });
}

}  // namespace tabrook

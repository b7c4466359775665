// The display patterns and the console's cell text by field type: grouping with ",", "." as the
// point and English month names whatever the locale, exact decimal rounding, Null as "".
#include <gtest/gtest.h>

#include <clocale>

#include "engine/value/date_time.h"
#include "sqlconsole/cell_text.h"
#include "ui/format_text.h"

namespace tabrook::testing {
namespace {

// Feeds tables of input and expected text to two layers of value display. ui::Format gets a
// value's text and a pattern and gives back the shown text, and the first two tests call it
// directly, once under a foreign locale. The last test starts one step earlier, with a typed Value
// and its numeric field type, and checks both CellText and ColumnWidthFor. Input that the number
// patterns cannot read, such as "abc" or an empty text, is expected back unchanged.
TEST(FormatText, PatternsOverValueTexts) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* shown;
    };
    const Case cases[] = {
        {"0", "#,###,##0", "0"},
        {"999", "#,###,##0", "999"},
        {"1000", "#,###,##0", "1,000"},
        {"-1234567", "#,###,##0", "-1,234,567"},
        {"123456789012", "#,###,##0", "123,456,789,012"},
        {"1234.5", "#,###,##0", "1,235"},  // half away from zero
        {"-2.5", "#,###,##0", "-3"},
        {"0.4", "#,###,##0", "0"},
        {"-0.4", "#,###,##0", "0"},  // no "-0"
        {"999.5", "#,###,##0", "1,000"},
        {"1e+20", "#,###,##0", "100,000,000,000,000,000,000"},
        {"1.5e-7", "#,###,##0", "0"},
        {"1234.5", "#,###,##0.00", "1,234.50"},
        {"0.005", "#,###,##0.00", "0.01"},
        {"0.0049", "#,###,##0.00", "0.00"},
        {"9999.995", "#,###,##0.00", "10,000.00"},
        {"-0.125", "#,###,##0.00", "-0.13"},
        {"12.345", "#####0.00", "12.35"},  // the record editor's patterns
        {"1234567.891", "########0", "1234568"},
        {"", "#,###,##0", ""},
        {"inf", "#,###,##0", "inf"},  // not a number the pattern reads: shown as it is
        {"abc", "#,###,##0.00", "abc"},
        {"2026-03-05", "dd mmm yyyy", "05 Mar 2026"},
        {"1899-12-30 14:30:00", "dd mmm yyyy", "30 Dec 1899"},
        {"0100-01-01", "dd mmm yyyy", "01 Jan 0100"},
        {"-1", "True/False", "True"},
        {"0", "True/False", "False"},
        {"-1", "Yes/No", "Yes"},
        {"0", "Yes/No", "No"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::Format(c.text, c.pattern), c.shown) << c.text << " " << c.pattern;
}

TEST(FormatText, IgnoresTheLocale) {
    const char* before = std::setlocale(LC_ALL, nullptr);
    // setlocale may overwrite the string it returned on its next call, so the name is copied
    // before the locale changes.
    const std::string saved = before ? before : "C";
    // A failed setlocale leaves the locale as it was, so the skip has nothing to restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no German or French locale installed";
    // German writes this number as 1.234,50, so a conversion that followed the locale would show
    // up here.
    EXPECT_EQ(ui::Format("1234.5", "#,###,##0.00"), "1,234.50");
    EXPECT_EQ(ui::Format("2026-05-01", "dd mmm yyyy"), "01 May 2026");
    // The locale belongs to the whole process. The checks above are EXPECTs, which carry on after
    // a failure, so this line still runs.
    std::setlocale(LC_ALL, saved.c_str());
}

DateTime dateOf(int y, int m, int d, int h = 0, int mi = 0) {
    return dateTimeOf({y, m, d, h, mi, 0});
}

TEST(ConsoleCellText, EachTypeAsTheGridShowsIt) {
    struct Case {
        int type;
        Value value;
        const char* shown;
        double width;
    };
    // Currency counts ten-thousandths: 12345000 is 1234.5, and -5 is -0.0005, which rounds to 0.00
    // without a minus sign. The tab in the text of type 10 stays in the cell text.
    const Case cases[] = {
        {1, Value::boolean(true), "True", 450},
        {1, Value::boolean(false), "False", 450},
        {2, Value::byte(200), "200", 450},
        {3, Value::integer(-1234), "-1,234", 800},
        {4, Value::longInt(1234567), "1,234,567", 800},
        {5, Value::currency({12345000}), "1,234.50", 800},
        {5, Value::currency({-5}), "0.00", 800},
        {6, Value::single(2.5f), "3", 800},
        {7, Value::dbl(1234567.891), "1,234,568", 800},
        {8, Value::date(dateOf(2026, 3, 5, 14, 30)), "05 Mar 2026", 1000},
        {10, Value::text("a\tb"), "a\tb", 1200},
        {12, Value::text("long text"), "long text", 1500},
        {11, Value::binary({0xAB, 0x01}), "AB01", 400},
        {9, Value::binary({0x10}), "10", 400},
        {4, Value(), "", 800},
        {8, Value(), "", 1000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CellText(c.type, c.value), c.shown) << c.type;
        // The width comes from the type alone, so the Null cases expect the same 800 and 1000 as
        // cells with values.
        EXPECT_EQ(ColumnWidthFor(c.type), c.width) << c.type;
    }
}

}  // namespace
}  // namespace tabrook::testing

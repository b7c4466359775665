// tabrook-print-bench: the record printout of a large table (N records, seven fields of the
// usual types) written as a real PDF file through Qt, and the All Tables report of a database
// of many tables; prints the seconds, pages, file size and peak memory of each.
#include <QApplication>
#include <QPageSize>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "bench/bench_measure.h"
#include "printing/page_grid.h"
#include "printing/print_records.h"
#include "printing/structure_report.h"
#include "shell/app_state.h"
#include "shell/tbrk.h"
#include "ui/fonts.h"
#include "ui/pdf_printer_device.h"
#include "ui/printer.h"

using namespace tabrook;
using namespace tabrook::bench;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Values are later set by position, so indexes 0 to 6 in the loop must follow the order of these
// Append calls. The definition joins TableDefs with its fields complete, before the recordset is
// opened by the table's name.
void makeRecords(const std::string& path, int records) {
    Database db = DBEngine::instance().CreateDatabase(path);
    TableDef table = db.CreateTableDef("Orders");
    table.Fields().Append(table.CreateField("OrderID", 4));
    table.Fields().Append(table.CreateField("Customer", 10, 40));
    table.Fields().Append(table.CreateField("Quantity", 3));
    table.Fields().Append(table.CreateField("OrderDate", 8));
    table.Fields().Append(table.CreateField("Price", 5));
    table.Fields().Append(table.CreateField("Shipped", 1));
    table.Fields().Append(table.CreateField("Notes", 12));
    db.TableDefs().Append(table);
    Workspace ws = DBEngine::instance().Workspaces(0);
    // One transaction spans the whole fill; it begins before the first AddNew and is committed
    // before the recordset and the database are closed.
    ws.BeginTrans();
    Recordset rs = db.OpenRecordset("Orders", 2);
    for (int n = 0; n < records; ++n) {
        rs.AddNew();
        rs.Fields()[0].SetValue(Value::longInt(n + 1));
        // Names repeat every 977 rows. The longest, "Customer number 976", has 19 characters and
        // fits the field's size of 40.
        rs.Fields()[1].SetValue(Value::text("Customer number " + std::to_string(n % 977)));
        rs.Fields()[2].SetValue(Value::integer(static_cast<int16_t>(n % 50)));
        // A day count with a fraction: row 100 gets 35037.0, row 101 gets 35037.37.
        rs.Fields()[3].SetValue(Value::date(DateTime{35000.0 + n * 0.37}));
        // The amount is handed over already scaled and repeats every 1000 rows: row 2 holds 24690,
        // and the largest is 999 * 12345 = 12332655.
        rs.Fields()[4].SetValue(Value::currency(Currency{(n % 1000) * 12345LL}));
        rs.Fields()[5].SetValue(Value::boolean(n % 3 == 0));
        rs.Fields()[6].SetValue(Value::text("left out of the printout"));
        rs.Update();
    }
    ws.CommitTrans();
    rs.Close();
    db.Close();
}

void makeTables(const std::string& path, int tables) {
    Database db = DBEngine::instance().CreateDatabase(path);
    for (int t = 0; t < tables; ++t) {
        TableDef table = db.CreateTableDef("Table" + std::to_string(t));
        // Table widths cycle: table 0 has 5 fields, table 19 has 24, table 20 has 5 again. With at
        // least 5 fields, Field0 exists for the primary key below.
        for (int f = 0; f < 5 + t % 20; ++f)
            table.Fields().Append(table.CreateField("Field" + std::to_string(f), 4));
        db.TableDefs().Append(table);
        // The index is added to the definition fetched back from the database, after the append,
        // not to the local one.
        TableDef stored = db.TableDefs()["Table" + std::to_string(t)];
        Index index = stored.CreateIndex("PrimaryKey");
        index.SetFields("Field0");
        index.SetPrimary(true);
        stored.Indexes().Append(index);
    }
    db.Close();
}

// Call this once the PDF is written: file_size throws when the file is missing. Integer division
// rounds sizes down, so 2047 bytes show as 1 KiB.
void report(const char* what, double seconds, const std::string& pdf) {
    std::cout << what << ": " << seconds << " s, " << fs::file_size(pdf) / 1024 << " KiB PDF, peak "
              << peakKiB() / 1024 << " MiB\n";
}

}  // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a platform already set in the environment. This must come before
    // QApplication, which loads the platform plugin when constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ui::installFontSubstitutions();
    int records = 20000;
    if (argc > 1) {
        char* end = nullptr;
        records = int(std::strtol(argv[1], &end, 10));
        // Trailing characters, as in "12x", leave end short of the terminator. An empty argument
        // parses as 0 and fails the lower bound.
        if (argc > 2 || *end != '\0' || records < 1) {
            std::cerr << "usage: tabrook-print-bench [RECORDS]\n";
            return 2;
        }
    }
    const fs::path dir =
        fs::temp_directory_path() / ("tabrook-print-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);

    const std::string recordsDb = (dir / "records.mdb").string();
    makeRecords(recordsDb, records);
    AppState.Db = DBEngine::instance().Workspaces(0).OpenDatabase(recordsDb);
    {
        ui::PdfPrinterDevice device(
            dir.string(), [] { return "records"; }, QPageSize(QPageSize::A4));
        ui::PrinterDeviceScope scope(device);
        Recordset rs = AppState.Db->OpenRecordset("Orders", 2);
        // The recordset is already open here and is closed after the reading, so the time covers
        // PrintRecords alone.
        const auto start = Clock::now();
        PrintRecords(rs, false);
        const double seconds = secondsSince(start);
        rs.Close();
        std::cout << records << " records, ";
        report("record printout", seconds, device.lastFile());
    }
    AppState.Db->Close();

    const std::string tablesDb = (dir / "tables.mdb").string();
    makeTables(tablesDb, 200);
    // PrintAllTables receives only the form, so the database and its title are put in the shared
    // state first.
    AppState.Db = DBEngine::instance().Workspaces(0).OpenDatabase(tablesDb);
    AppState.DbTitle = "tables.mdb";
    {
        TBRK form;
        ui::PdfPrinterDevice device(
            dir.string(), [] { return "tables"; }, QPageSize(QPageSize::A4));
        ui::PrinterDeviceScope scope(device);
        const auto start = Clock::now();
        PrintAllTables(form);
        report("200 tables, All Tables", secondsSince(start), device.lastFile());
    }
    AppState.Db->Close();
    fs::remove_all(dir);
    return 0;
}

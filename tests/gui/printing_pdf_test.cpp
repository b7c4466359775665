// The reports printed for real: PDF files written through Qt on copies of the sample files and
// of the sample database, read back with pdftotext -layout (poppler-utils) for their lines and
// pages, and turned into PNG pages with pdftoppm in the build folder's screenshots/. Also the
// program's printer where the system has none: a new PDF file each time, never over another.
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPageSize>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <set>

#include "printing/print_records.h"
#include "tests/gui/gui_helpers.h"
#include "tests/gui/tbrk_fixture.h"
#include "ui/new_file.h"
#include "ui/pdf_printer_device.h"
#include "ui/printer.h"
#include "ui/system_printer_device.h"
#include "ui/toolkit_error.h"

namespace tabrook::testing {
namespace {

namespace fs = std::filesystem;

// The output of a poppler tool, or nullopt when it is not installed or fails.
std::optional<std::string> runTool(const QString& program, const QStringList& arguments) {
    // The arguments go to the program as a list without a shell, so file names with spaces, such
    // as those of the reports below, arrive whole.
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return std::nullopt;
    QProcess process;
    process.start(path, arguments);
    // Waits at most a minute. A tool that does not start, does not finish in time or returns a
    // non-zero code gives the same nullopt as a missing one.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return std::nullopt;
    return process.readAllStandardOutput().toStdString();
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave only the helper and the test would run on. The do-while makes it a single statement.
#define REQUIRE_POPPLER()                                                               \
    do {                                                                                \
        if (QStandardPaths::findExecutable("pdftotext").isEmpty() ||                    \
            QStandardPaths::findExecutable("pdftoppm").isEmpty())                       \
            GTEST_SKIP() << "pdftotext and pdftoppm (poppler-utils) are not installed"; \
    } while (0)

// The text of a whole PDF as pdftotext lays it out. The columns of a printed row stay on one line,
// so a pattern can cover several of them.
struct PdfText {
    std::string text;
    int pages = 0;
    // The words of the text that match `pattern` whole.
    std::multiset<std::string> words(const std::string& pattern) const {
        // A multiset keeps repeated words, so a test can tell a value printed twice from one
        // printed once.
        std::multiset<std::string> out;
        // The lookarounds demand white space or an end of the text on both sides without consuming
        // it. "F1" is therefore not found in "F10", and neighbours parted by one blank are both
        // found. The pattern itself may contain white space and so span a whole row.
        const QRegularExpression re(QString::fromStdString("(?<!\\S)(" + pattern + ")(?!\\S)"));
        for (auto it = re.globalMatch(QString::fromStdString(text)); it.hasNext();)
            out.insert(it.next().captured(1).toStdString());
        return out;
    }
    bool has(const std::string& piece) const { return text.find(piece) != std::string::npos; }
};

// On failure this marks the test as failed but still returns, with empty text and 0 pages, so
// callers need no check of their own. The "-" sends the text to standard output.
PdfText readPdf(const std::string& file) {
    PdfText pdf;
    const auto text = runTool("pdftotext", {"-layout", QString::fromStdString(file), "-"});
    if (!text) {
        ADD_FAILURE() << "pdftotext could not read " << file;
        return pdf;
    }
    pdf.text = *text;
    // pdftotext ends each page with a form feed, so their number is the number of pages.
    for (char c : pdf.text) pdf.pages += c == '\f';
    return pdf;
}

// Page 1 of `file` as a PNG in the build folder's screenshots/.
void savePage(const std::string& file, const std::string& name, const TempDir& dir) {
    // pdftoppm adds ".png" to this prefix, and -singlefile keeps it from adding a page number, so
    // the name read back below is known. The picture is first made in the temporary folder and
    // then saved under its final place.
    const std::string prefix = dir.file(name);
    // A failed ASSERT leaves only this function; the calling test continues and is marked as
    // failed.
    ASSERT_TRUE(
        runTool("pdftoppm", {"-png", "-r", "90", "-f", "1", "-l", "1", "-singlefile",
                             QString::fromStdString(file), QString::fromStdString(prefix)}));
    const QImage page(QString::fromStdString(prefix + ".png"));
    ASSERT_FALSE(page.isNull());
    const std::string saved = saveScreenshot(page, name);
    EXPECT_GT(fs::file_size(saved), 5000u) << saved;
}

// The path is relative to the folder of the test program, not to the working directory. An empty
// result means that the sample does not exist, and openSample passes it on so that the test can
// skip.
std::string sampleDatabase() {
    const QString path =
        QCoreApplication::applicationDirPath() + "/../../samples/Tabrook Sample.mdb";
    return QFileInfo::exists(path) ? QDir::cleanPath(path).toStdString() : "";
}

// Adds a fresh printer object to the main window fixture. It is reset after the base class has set
// up and again before the base class tears down.
class PrintingPdfTest : public TbrkTest {
  protected:
    void SetUp() override {
        TbrkTest::SetUp();
        ui::Printer() = ui::PrinterObject{};
    }
    void TearDown() override {
        ui::Printer() = ui::PrinterObject{};
        TbrkTest::TearDown();
    }
    // Prints with `print` into a new PDF of `pageSize` and returns the file.
    template <typename Print>
    std::string printToPdf(const std::string& name, const QPageSize& pageSize, Print print) {
        // The device is declared before the scope that refers to it, so the scope ends first. The
        // file is read later by another program, so print must have ended its document by the time
        // it returns.
        ui::PdfPrinterDevice device(
            dir.path().string(), [name] { return name; }, pageSize);
        ui::PrinterDeviceScope scope(device);
        print();
        EXPECT_FALSE(device.lastFile().empty());
        return device.lastFile();
    }
    std::string openSample() {
        const std::string sample = sampleDatabase();
        if (sample.empty()) return "";
        const std::string copy = dir.file("Tabrook Sample.mdb");
        // The program opens a copy in the temporary folder, so a test cannot change the sample
        // that the others use.
        fs::copy_file(sample, copy);
        openFile(copy);
        return copy;
    }
    // Creates a table with the given number of fields, F0, F1 and so on, and 111 records in which
    // only F0 is filled. The caller opens the file afterwards, so everything is closed here.
    void makeWideTable(const std::string& path, int fields) {
        Database db = DBEngine::instance().CreateDatabase(path);
        TableDef table = db.CreateTableDef("Wide");
        for (int i = 0; i < fields; ++i)
            table.Fields().Append(table.CreateField("F" + std::to_string(i), 4));
        db.TableDefs().Append(table);
        Recordset rs = db.OpenRecordset("Wide", 2);
        Workspace ws = DBEngine::instance().Workspaces(0);
        // One transaction around all 111 updates, so that they are committed together and not
        // record by record.
        ws.BeginTrans();
        for (int n = 1; n <= 111; ++n) {
            rs.AddNew();
            // Gives 1007, 2007 up to 111007: all different and all ending in 007, so that a test
            // can pick them out of the page text and check each one.
            rs.Fields()[0].SetValue(Value::longInt(n * 1000 + 7));
            rs.Update();
        }
        ws.CommitTrans();
        rs.Close();
        db.Close();
    }
};

TEST_F(PrintingPdfTest, AllTablesOfEverySampleFile) {
    REQUIRE_FIXTURES();
    REQUIRE_POPPLER();
    for (const std::string& name : fixtureNames()) {
        SCOPED_TRACE(name);
        openFixture(name);
        // The number of boxes depends on the fields in each file, so a standing answer is given
        // instead of a counted one. The loop below then checks that no box had another text.
        script.answerEveryMessage(1);  // fields of types without a display name
        const std::string pdf = printToPdf("all " + name, QPageSize(QPageSize::A4),
                                           [&] { form->opPrintAll.action()->trigger(); });
        const PdfText text = readPdf(pdf);
        EXPECT_TRUE(text.has("Table Structures for - " + name));
        EXPECT_GE(text.pages, 1);
        int tables = 0;
        const TableDefs defs = AppState.Db->TableDefs();
        for (int i = 0; i < defs.Count(); ++i) {
            // System tables are not counted, because the number of "Attribs" headings must equal
            // the number of the other tables.
            if (defs[i].IsSystem()) continue;
            ++tables;
            // The report prints table names in capitals. QString changes the case of letters
            // outside ASCII too, which a bytewise conversion of UTF-8 would not.
            const std::string upper =
                QString::fromStdString(defs[i].Name()).toUpper().toStdString();
            EXPECT_TRUE(text.has("Table Name - " + upper)) << upper;
        }
        // The column heading must appear exactly once for each table; a missing table or a
        // repeated heading would change the count.
        EXPECT_EQ(static_cast<int>(text.words("Attribs").size()), tables);
        for (const Prompt& box : script.messages())
            EXPECT_EQ(box.text, "Invalid Field Type passed!");
        // Drops this file's messages, so that the next turn checks only its own.
        script.clear();
        if (name == "testV1997.mdb") savePage(pdf, "printing_all_tables_testV1997", dir);
    }
}

// Prints the structure of one table, then of all tables, then the records of Orders upright and in
// landscape, all from the same copy of the sample.
TEST_F(PrintingPdfTest, CurrentTableAndRecordsOfTheSampleDatabase) {
    REQUIRE_POPPLER();
    if (openSample().empty()) GTEST_SKIP() << "the sample database has not been built";
    clickTable("Customers");
    const std::string structure = printToPdf("current", QPageSize(QPageSize::A4),
                                             [&] { form->opPrintOne.action()->trigger(); });
    const PdfText report = readPdf(structure);
    EXPECT_TRUE(report.has("Table Structure within - Tabrook Sample.mdb"));
    EXPECT_TRUE(report.has("Table Name - CUSTOMERS"));
    // One row per field: name, type, size and attributes.
    const std::pair<const char*, const char*> rows[] = {{"CustomerID", "Long Integer\\s+4\\s+17"},
                                                        {"Name", "Text\\s+50\\s+2"},
                                                        {"City", "Text\\s+30\\s+2"},
                                                        {"Joined", "Date/Time\\s+8\\s+1"},
                                                        {"Active", "True/False\\s+1\\s+1"},
                                                        {"Notes", "Memo\\s+0\\s+2"}};
    // The two parts are joined by a pattern for any white space, so the width of the column gaps
    // does not matter, but name, type, size and attributes must follow each other. A count of 1
    // rules out a lost row and a doubled one.
    for (auto [field, rest] : rows)
        EXPECT_EQ(report.words(std::string(field) + "\\s+" + rest).size(), 1u) << field << "\n"
                                                                               << report.text;
    EXPECT_EQ(report.pages, 1);
    savePage(structure, "printing_current_table_sample", dir);

    const std::string all =
        printToPdf("all", QPageSize(QPageSize::A4), [&] { form->opPrintAll.action()->trigger(); });
    const PdfText allText = readPdf(all);
    for (const char* table : {"CUSTOMERS", "PRODUCTS", "ORDERS"})
        EXPECT_TRUE(allText.has(std::string("Table Name - ") + table)) << table;
    savePage(all, "printing_all_tables_sample", dir);

    for (const bool landscape : {false, true}) {
        // Each turn opens and closes its own recordset, so the second printout does not depend on
        // where the first one left off.
        Recordset rs = AppState.Db->OpenRecordset("Orders", 2);
        // The orientation is given twice, as a letter in FormArgs and as the argument of
        // PrintRecords, and both must agree.
        AppState.FormArgs[0] = landscape ? "L" : "P";
        const std::string pdf =
            printToPdf(landscape ? "orders landscape" : "orders portrait", QPageSize(QPageSize::A4),
                       [&] { PrintRecords(rs, landscape); });
        rs.Close();
        const PdfText records = readPdf(pdf);
        for (const char* field :
             {"OrderID", "CustomerID", "ProductID", "Quantity", "OrderDate", "Discount", "Shipped"})
            EXPECT_EQ(records.words(field).size(), 1u) << field;
        // Every order's date starts with its year; the 19-character date is cut inside its band.
        EXPECT_EQ(records.words("199[6-9]-\\d\\d-\\d\\d").size(), 24u);
        // A date in full would be followed by its time. No complete time may be found, while the
        // 24 dates above must all be there, so the cut falls after the day and before the last
        // second.
        EXPECT_EQ(records.words("\\d\\d:\\d\\d:\\d\\d").size(), 0u);
        EXPECT_EQ(records.pages, 1);
        savePage(pdf, landscape ? "printing_records_landscape" : "printing_records_portrait", dir);
    }
}

// The mended page break on real pages: A6 holds about 33 lines, fewer than 64 or 112.
TEST_F(PrintingPdfTest, OnAnA6PageNothingIsLost) {
    // Sixty fields and 111 records are more than an A6 page can hold, so each of the three reports
    // has to break its page. Rows lost or repeated at a break show up in the counts.
    REQUIRE_POPPLER();
    const std::string path = dir.file("wide.mdb");
    makeWideTable(path, 60);
    openFile(path);
    clickTable("Wide");
    const QPageSize a6(QPageSize::A6);
    const PdfText one =
        readPdf(printToPdf("one", a6, [&] { form->opPrintOne.action()->trigger(); }));
    EXPECT_EQ(one.words("F\\d+").size(), 60u);
    EXPECT_GE(one.pages, 3);
    const PdfText all =
        readPdf(printToPdf("all", a6, [&] { form->opPrintAll.action()->trigger(); }));
    EXPECT_EQ(all.words("F\\d+").size(), 60u);
    EXPECT_GE(all.pages, 2);
    Recordset rs = AppState.Db->OpenRecordset("Wide", 2);
    const std::string records = printToPdf("records", a6, [&] { PrintRecords(rs, false); });
    rs.Close();
    const PdfText printed = readPdf(records);
    const auto values = printed.words("\\d+007");
    EXPECT_EQ(values.size(), 111u);
    // The total alone would hide one value lost and another printed twice, so each value is also
    // looked up by itself.
    for (int n = 1; n <= 111; ++n) EXPECT_EQ(values.count(std::to_string(n * 1000 + 7)), 1u) << n;
    EXPECT_GE(printed.pages, 2);
    savePage(records, "printing_records_a6", dir);
    // None of the three reports may have shown a message box.
    EXPECT_TRUE(script.messages().empty());
}

// Prints the same table twice through the system device with no printer present. Each run must
// leave its own PDF and name it in a message box.
TEST_F(PrintingPdfTest, WithoutAPrinterEachPrintoutIsANewPdfAndTheBoxSaysWhere) {
    REQUIRE_POPPLER();
    const std::string path = dir.file("wide.mdb");
    makeWideTable(path, 3);
    openFile(path);
    clickTable("Wide");
    const fs::path folder = dir.path() / "Documents";
    fs::create_directories(folder);
    // Passing false makes the device behave as on a system without a printer, so it writes its PDF
    // files into the given folder.
    ui::SystemPrinterDevice system(folder.string(), false);
    ui::PrinterDeviceScope scope(system);
    // One answer for each of the two printouts, queued before they start because each shows a box
    // while it runs.
    script.answerMessage(1);
    script.answerMessage(1);
    form->opPrintOne.action()->trigger();
    form->opPrintOne.action()->trigger();
    std::vector<fs::path> files;
    // The order of a directory listing is not defined, so the files are only counted here; which
    // file belongs to which printout comes from the boxes.
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 2u) << "the second printout does not overwrite the first";
    const auto boxes = script.messages();
    ASSERT_EQ(boxes.size(), 2u);
    for (const Prompt& box : boxes) {
        EXPECT_EQ(box.style, 64);
        // The path is the last line of the message. If there were no line break, rfind would give
        // npos, and adding 1 wraps to 0, so the whole text would be taken.
        const std::string file = box.text.substr(box.text.rfind('\n') + 1);
        EXPECT_EQ(fs::path(file).parent_path(), folder);
        EXPECT_EQ(fs::path(file).filename().string().rfind("Table Structure ", 0), 0u) << file;
        EXPECT_TRUE(readPdf(file).has("Table Name - WIDE"));
    }
    // The two boxes must name different files.
    EXPECT_NE(boxes[0].text, boxes[1].text);
}

// The first three candidate names are taken in different ways: report.pdf is a link to an existing
// file, report (2).pdf a plain file and report (3).pdf a link to nothing. The new file must
// therefore be report (4).pdf.
TEST_F(PrintingPdfTest, ANewFileNeverGoesThroughALinkOrOverAFile) {
    const fs::path folder = dir.path();
    const fs::path target = folder / "target.txt";
    std::ofstream(target) << "keep";
    fs::create_symlink(target, folder / "report.pdf");
    std::ofstream(folder / "report (2).pdf") << "also kept";
    // A check with fs::exists follows links and would call this name free, and creating the file
    // would then go through the link. That is why the folder is searched for "nowhere" below.
    fs::create_symlink(folder / "nowhere", folder / "report (3).pdf");
    // The result carries an open file descriptor as well as the path, and the caller has to close
    // it.
    const ui::NewFile created = ui::CreateNewFile(folder.string(), "report", ".pdf");
    ::close(created.fd);
    EXPECT_EQ(fs::path(created.path).filename(), "report (4).pdf");
    std::ifstream in(target);
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "keep");
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
    // A missing folder is an error at once; no further numbers can help, and the folder is not
    // created.
    EXPECT_THROW(ui::CreateNewFile((folder / "missing").string(), "report", ".pdf"),
                 ui::ToolkitError);
}

}  // namespace
}  // namespace tabrook::testing

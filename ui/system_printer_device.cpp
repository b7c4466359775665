// The default printer through Qt's print support, or a PDF file where the system has none.
#include "ui/system_printer_device.h"

#include <QDateTime>
#include <QDir>
#include <QPrinterInfo>
#include <QStandardPaths>

#include "ui/files.h"
#include "ui/message_box.h"
#include "ui/toolkit_error.h"

namespace tabrook::ui {
namespace {

// The default printer, at its own resolution, painting inside its printable area.
class QtPrinterDevice : public PaintedPrinterDevice {
  public:
    QtPrinterDevice(const QPrinterInfo& info, const std::string& documentName)
        : printer_(info, QPrinter::HighResolution) {
        // Puts the origin at the corner of the printable area instead of the paper's edge.
        printer_.setFullPage(false);
        printer_.setDocName(QString::fromStdString(documentName));
    }

  protected:
    QPagedPaintDevice& measuredDevice() override { return printer_; }
    QPagedPaintDevice& openDocument(int orientation) override {
        applyOrientation(printer_, orientation);
        return printer_;
    }
    // The printer is a member used for measuring as well as painting, so there is nothing to
    // release per document.
    void closeDocument() override {}

  private:
    QPrinter printer_;
};

}  // namespace

SystemPrinterDevice::SystemPrinterDevice(std::string pdfFolder, bool usePrinters)
    : pdfFolder_(std::move(pdfFolder)), usePrinters_(usePrinters) {}

SystemPrinterDevice::~SystemPrinterDevice() = default;

// A folder given to the constructor wins. Otherwise the documents folder is used and created if
// needed; if there is none or it cannot be created, the home folder takes its place.
std::string SystemPrinterDevice::pdfFolder() const {
    if (!pdfFolder_.empty()) return pdfFolder_;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) folder = QString::fromStdString(HomeFolder());
    return folder.toStdString();
}

// Chooses the device on first need, which may be a mere measurement, and keeps it until endDoc, so
// that one document is measured and drawn on the same device.
PaintedPrinterDevice& SystemPrinterDevice::current() {
    if (!device_) {
        const QPrinterInfo info = usePrinters_ ? QPrinterInfo::defaultPrinter() : QPrinterInfo();
        if (!info.isNull()) {
            device_ = std::make_unique<QtPrinterDevice>(info, documentName_);
            pdf_ = nullptr;
        } else {
            // The callback holds its own copy, so a name set after this point applies to the next
            // device only. The time, however, is read when the file is created.
            const std::string name = documentName_;
            auto pdf = std::make_unique<PdfPrinterDevice>(pdfFolder(), [name] {
                return name + " " +
                       QDateTime::currentDateTime().toString("yyyy-MM-dd HH.mm.ss").toStdString();
            });
            // A second pointer that owns nothing, kept because lastFile is not reachable through
            // the base type.
            pdf_ = pdf.get();
            device_ = std::move(pdf);
        }
        // Font and orientation may have been set while no device existed, so the stored values are
        // passed on now.
        device_->setFont(font_);
        device_->setOrientation(orientation_);
    }
    return *device_;
}

void SystemPrinterDevice::setFont(const PrinterFont& font) {
    font_ = font;
    if (device_) device_->setFont(font);
}

void SystemPrinterDevice::setOrientation(int orientation) {
    orientation_ = orientation;
    if (device_) device_->setOrientation(orientation);
}

void SystemPrinterDevice::drawText(double x, double y, const std::string& text) {
    current().drawText(x, y, text);
    // Set only after the call returns, so a drawing call that throws does not count as output.
    drawn_ = true;
}

void SystemPrinterDevice::drawLine(double x1, double y1, double x2, double y2, int penWidth,
                                   uint32_t color) {
    current().drawLine(x1, y1, x2, y2, penWidth, color);
    drawn_ = true;
}

void SystemPrinterDevice::newPage() {
    current().newPage();
    drawn_ = true;
}

void SystemPrinterDevice::endDoc() {
    if (!device_) return;
    // The next document chooses again, so a printer installed meanwhile is used.
    std::unique_ptr<PaintedPrinterDevice> device = std::move(device_);
    // The members are cleared before the document is ended, so that an exception from endDoc
    // leaves this object ready for the next document. The local owner keeps the device alive to
    // the end of this function, which the pdf pointer needs for lastFile.
    PdfPrinterDevice* pdf = pdf_;
    pdf_ = nullptr;
    const bool drawn = drawn_;
    drawn_ = false;
    device->endDoc();
    // After measuring alone, drawn is false and no message appears, as no file was started.
    if (pdf && drawn)
        MsgBox(
            "There is no printer, so the printout was saved as a PDF file:\r\n" + pdf->lastFile(),
            mb::Information);
}

}  // namespace tabrook::ui

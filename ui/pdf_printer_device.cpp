// PDF printouts: a measuring writer over a memory buffer, a real writer per document over a
// file created exclusively.
#include "ui/pdf_printer_device.h"

#include <unistd.h>

#include <QMarginsF>
#include <QPageLayout>

#include "ui/new_file.h"
#include "ui/toolkit_error.h"

namespace tabrook::ui {

// Writes each printout to its own PDF file through two writers that setUp gives the same
// resolution, page size and margins. One writes into a memory buffer and answers measurements
// without creating a file; the other exists only between openDocument and closeDocument and paints
// into the new file.
PdfPrinterDevice::PdfPrinterDevice(std::string folder, std::function<std::string()> baseName,
                                   const QPageSize& pageSize)
    : folder_(std::move(folder)), baseName_(std::move(baseName)), pageSize_(pageSize) {
    measuringSink_.open(QIODevice::WriteOnly);
    measured_ = std::make_unique<QPdfWriter>(&measuringSink_);
    setUp(*measured_);
}

// Ends an open document while this class's overrides can still be reached, which is no longer so
// in the base destructor. A ToolkitError stops here because an exception leaving a destructor ends
// the program.
PdfPrinterDevice::~PdfPrinterDevice() {
    try {
        endDoc();
    } catch (const ToolkitError&) {
    }
}

void PdfPrinterDevice::setUp(QPdfWriter& writer) const {
    writer.setResolution(kResolution);
    writer.setCreator("Tabrook");
    const double m = kMarginMillimetres;
    writer.setPageLayout(QPageLayout(pageSize_, QPageLayout::Portrait, QMarginsF(m, m, m, m),
                                     QPageLayout::Millimeter));
}

QPagedPaintDevice& PdfPrinterDevice::openDocument(int orientation) {
    NewFile created = CreateNewFile(folder_, baseName_(), ".pdf");
    auto file = std::make_unique<QFile>();
    // After a successful open the QFile owns the descriptor and closes it.
    if (!file->open(created.fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(created.fd);
        throw ToolkitError(uierr::PathFileAccess, "Cannot write \"" + created.path + "\".");
    }
    lastFile_ = created.path;
    file_ = std::move(file);
    writer_ = std::make_unique<QPdfWriter>(file_.get());
    setUp(*writer_);
    // The title is the part after the last slash; without a slash, npos + 1 wraps to 0 and the
    // whole path is used.
    writer_->setTitle(QString::fromStdString(created.path.substr(created.path.rfind('/') + 1)));
    applyOrientation(*writer_, orientation);
    return *writer_;
}

void PdfPrinterDevice::closeDocument() {
    // The writer goes before the file it points to. Then flush empties Qt's buffer so that fsync
    // covers all of it, and both need the handle that close gives up.
    writer_.reset();
    if (file_) {
        file_->flush();
        ::fsync(file_->handle());
        file_->close();
    }
    file_.reset();
}

}  // namespace tabrook::ui

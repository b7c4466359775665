// The installed printer device and its scope.
#include "ui/printer_device.h"

#include "ui/system_printer_device.h"

namespace tabrook::ui {
namespace {

// Holds the pointer to the device in use, null while the system printer serves. Each scope saves
// the old pointer and writes it back, so nested scopes must end innermost first.
PrinterDevice*& installed() {
    static PrinterDevice* current = nullptr;
    return current;
}

}  // namespace

PrinterDevice& printerDevice() {
    static SystemPrinterDevice system;
    return installed() ? *installed() : system;
}

PrinterDeviceScope::PrinterDeviceScope(PrinterDevice& device) : previous_(installed()) {
    installed() = &device;
}

PrinterDeviceScope::~PrinterDeviceScope() {
    installed() = previous_;
}

}  // namespace tabrook::ui

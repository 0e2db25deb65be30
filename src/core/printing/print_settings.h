#pragma once

#include "core/utils/json.h"

#include <QString>

#include <optional>

class LocalDb;
class LocalDbWritten;

// How receipts reach the printer: Windows printing for documents, or raw ESC/POS bytes through
// the Windows spooler, Bluetooth or TCP.
enum class PrinterMode { system, usb, bluetooth, network };

enum class PaperSize { mm58, mm80, a4 };

namespace PaperSizes {
int paperWidthMm(PaperSize paper);
// What the printer can reach on that paper by default.
int printWidthMm(PaperSize paper);
} // namespace PaperSizes

// The device's receipt printer settings, kept in the local meta store: every till has its
// own printer, so they are never part of the store's settings on the server.
struct PrintSettings
{
    static constexpr const char *kMetaKey = "print_settings";

    static constexpr const char *kModeKey = "mode";
    static constexpr const char *kPaperKey = "paper";
    static constexpr const char *kPrinterNameKey = "printer_name";
    static constexpr const char *kAddressKey = "address";
    static constexpr const char *kAutoPrintKey = "auto_print";
    static constexpr const char *kCopiesKey = "copies";
    static constexpr const char *kCashDrawerKey = "cash_drawer";
    static constexpr const char *kDrawerPinKey = "drawer_pin";
    static constexpr const char *kContentMmKey = "content_mm";
    static constexpr const char *kLeftMmKey = "left_mm";

    PrinterMode mode = PrinterMode::system;
    PaperSize paper = PaperSize::mm80;
    // The Windows printer (modes system and usb).
    std::optional<QString> printerName;
    // A Bluetooth device address, or a host name or IP address with an optional ":port".
    std::optional<QString> address;
    bool autoPrint = true;
    int copies = 1;
    bool cashDrawer = false;
    // The connector byte of the drawer kick: 0 = pin 2, 1 = pin 5.
    int drawerPin = 0;
    // Overrides the paper's printable width, in millimetres.
    std::optional<int> contentMm;
    int leftMm = 3;

    // Nothing stored gives the defaults. A stored value of the wrong type throws
    // DataFormatError (and LocalDbTypeError when the entry is not a map): nothing is repaired.
    static PrintSettings load(const LocalDb &db);
    static PrintSettings fromJson(const json::object &map);
    json::object toJson() const;
    LocalDbWritten save(LocalDb &db) const;

    // A copy for one job on `printer` (the stored printer when none), one copy.
    PrintSettings withPrinter(const std::optional<QString> &printer) const;

    int printWidthMm() const;
    bool hasPrinter() const;
    bool printsAfterSale() const { return autoPrint && hasPrinter(); }

    bool operator==(const PrintSettings &) const = default;
};

QString printerModeName(PrinterMode mode);
QString paperSizeName(PaperSize paper);

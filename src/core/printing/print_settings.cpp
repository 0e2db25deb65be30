/*
 * Turns the receipt printer settings into a JSON map and back, and derives print widths and
 * printer readiness from them. load fetches the map from the local database and hands it to
 * fromJson; save stores what toJson builds under the same meta key. The mode and paper tables
 * serve both directions, so reading and writing share one set of names.
 */
#include "core/printing/print_settings.h"

#include "core/printing/stored_settings.h"
#include "core/storage/local_db.h"

#include <array>

namespace {

// These strings are the stored form of each mode, so changing one cuts the link with entries
// already saved.
constexpr std::array<std::pair<PrinterMode, std::string_view>, 4> kModes{
    {{PrinterMode::system, "system"}, {PrinterMode::usb, "usb"}, {PrinterMode::bluetooth, "bluetooth"}, {PrinterMode::network, "network"}}};
constexpr std::array<std::pair<PaperSize, std::string_view>, 3> kPapers{
    {{PaperSize::mm58, "mm58"}, {PaperSize::mm80, "mm80"}, {PaperSize::a4, "a4"}}};

QString nameOf(std::string_view key)
{
    // A string_view need not end in a zero byte, so the length is passed along with the pointer.
    return QString::fromLatin1(key.data(), qsizetype(key.size()));
}

constexpr const char *kPrintRecord = "print settings";

} // namespace

namespace PaperSizes {

int paperWidthMm(PaperSize paper)
{
    switch (paper) {
    case PaperSize::mm58: return 58;
    case PaperSize::mm80: return 80;
    case PaperSize::a4: return 210;
    }
    return 80;
}

// The rolls lose their unprintable edges here: 58 mm paper gives 48 and 80 mm gives 72. A4 keeps
// its full 210.
int printWidthMm(PaperSize paper)
{
    switch (paper) {
    case PaperSize::mm58: return 48;
    case PaperSize::mm80: return 72;
    case PaperSize::a4: return 210;
    }
    return 72;
}

} // namespace PaperSizes

QString printerModeName(PrinterMode mode)
{
    return nameOf(StoredSettings::keyOf(kModes, mode));
}

QString paperSizeName(PaperSize paper)
{
    return nameOf(StoredSettings::keyOf(kPapers, paper));
}

PrintSettings PrintSettings::load(const LocalDb &db)
{
    const std::optional<json::object> stored = db.getMeta<json::object>(QString::fromLatin1(kMetaKey));
    return stored ? fromJson(*stored) : PrintSettings{};
}

PrintSettings PrintSettings::fromJson(const json::object &map)
{
    using namespace StoredSettings;
    PrintSettings s;
    // The fallbacks from here on repeat the member initialisers in the header, so an empty map and
    // a missing entry give equal settings. Change both together.
    s.mode = match(kModes, map.if_contains(kModeKey)).value_or(PrinterMode::system);
    s.paper = match(kPapers, map.if_contains(kPaperKey)).value_or(PaperSize::mm80);
    s.printerName = textAt(map, kPrinterNameKey, kPrintRecord);
    s.address = textAt(map, kAddressKey, kPrintRecord);
    s.autoPrint = flagAt(map, kAutoPrintKey, true, kPrintRecord);
    s.copies = wholeAt(map, kCopiesKey, kPrintRecord).value_or(1);
    s.cashDrawer = flagAt(map, kCashDrawerKey, false, kPrintRecord);
    s.drawerPin = wholeAt(map, kDrawerPinKey, kPrintRecord).value_or(0);
    // Stays optional, unlike its neighbours, so that printWidthMm can tell "no override" from a
    // number.
    s.contentMm = wholeAt(map, kContentMmKey, kPrintRecord);
    s.leftMm = wholeAt(map, kLeftMmKey, kPrintRecord).value_or(3);
    return s;
}

json::object PrintSettings::toJson() const
{
    using StoredSettings::optionalText;
    json::object map;
    map[kModeKey] = Json::jval(printerModeName(mode));
    map[kPaperKey] = Json::jval(paperSizeName(paper));
    map[kPrinterNameKey] = optionalText(printerName);
    map[kAddressKey] = optionalText(address);
    map[kAutoPrintKey] = autoPrint;
    map[kCopiesKey] = copies;
    map[kCashDrawerKey] = cashDrawer;
    map[kDrawerPinKey] = drawerPin;
    // A missing override is written as null, which keeps it distinct from a stored 0.
    map[kContentMmKey] = contentMm ? json::value(*contentMm) : json::value(nullptr);
    map[kLeftMmKey] = leftMm;
    return map;
}

LocalDbWritten PrintSettings::save(LocalDb &db) const
{
    return db.setMeta(QString::fromLatin1(kMetaKey), toJson());
}

PrintSettings PrintSettings::withPrinter(const std::optional<QString> &printer) const
{
    PrintSettings copy = *this;
    // Without an argument the copy keeps the stored name; an empty string that is passed in still
    // replaces it.
    if (printer)
        copy.printerName = printer;
    copy.copies = 1;
    return copy;
}

int PrintSettings::printWidthMm() const
{
    // On mm80 paper an override of 64 gives 64, and none gives 72. The namespace prefix is needed
    // because the plain name would find this method.
    return contentMm.value_or(PaperSizes::printWidthMm(paper));
}

bool PrintSettings::hasPrinter() const
{
    // Only the field the mode uses counts: a network setup with a printerName but no address gives
    // false, which also stops printsAfterSale.
    switch (mode) {
    case PrinterMode::system:
    case PrinterMode::usb:
        return printerName.has_value();
    case PrinterMode::bluetooth:
    case PrinterMode::network:
        return address && !address->isEmpty();
    }
    return false;
}

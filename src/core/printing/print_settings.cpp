#include "core/printing/print_settings.h"

#include "core/errors/platform_errors.h"
#include "core/storage/local_db.h"

#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr std::array<std::pair<PrinterMode, std::string_view>, 4> kModes{
    {{PrinterMode::system, "system"}, {PrinterMode::usb, "usb"}, {PrinterMode::bluetooth, "bluetooth"}, {PrinterMode::network, "network"}}};
constexpr std::array<std::pair<PaperSize, std::string_view>, 3> kPapers{
    {{PaperSize::mm58, "mm58"}, {PaperSize::mm80, "mm80"}, {PaperSize::a4, "a4"}}};

template<typename E, std::size_t N>
E enumOf(const std::array<std::pair<E, std::string_view>, N> &names, const json::value *stored, E fallback)
{
    // Unknown names (a newer build's mode, say) fall back instead of failing.
    if (stored && stored->is_string())
        for (const auto &[value, name] : names)
            if (stored->get_string() == json::string_view(name.data(), name.size()))
                return value;
    return fallback;
}

template<typename E, std::size_t N>
QString nameOf(const std::array<std::pair<E, std::string_view>, N> &names, E value)
{
    for (const auto &[v, name] : names)
        if (v == value)
            return QString::fromLatin1(name.data(), qsizetype(name.size()));
    return {};
}

[[noreturn]] void wrongType(const char *key, const char *expected)
{
    throw DataFormatError(QStringLiteral("print settings: \"%1\" is not %2").arg(QLatin1String(key), QLatin1String(expected)));
}

const json::value *present(const json::object &map, const char *key)
{
    const json::value *value = map.if_contains(key);
    return value && !value->is_null() ? value : nullptr;
}

std::optional<QString> textAt(const json::object &map, const char *key)
{
    const json::value *value = present(map, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongType(key, "a text");
    return Json::qstr(value->get_string());
}

bool flagAt(const json::object &map, const char *key, bool fallback)
{
    const json::value *value = present(map, key);
    if (!value)
        return fallback;
    if (!value->is_bool())
        wrongType(key, "a boolean");
    return value->get_bool();
}

std::optional<int> wholeAt(const json::object &map, const char *key)
{
    const json::value *value = present(map, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        wrongType(key, "a number");
    // Truncated like any stored number; a value beyond an int (or not finite) is as unusable
    // as a text would be.
    const double number = std::trunc(value->to_number<double>());
    if (!std::isfinite(number) || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        wrongType(key, "a whole number in range");
    return int(number);
}

json::value optionalText(const std::optional<QString> &text)
{
    return text ? Json::jval(*text) : json::value(nullptr);
}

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
    return nameOf(kModes, mode);
}

QString paperSizeName(PaperSize paper)
{
    return nameOf(kPapers, paper);
}

PrintSettings PrintSettings::load(const LocalDb &db)
{
    const std::optional<json::object> stored = db.getMeta<json::object>(QString::fromLatin1(kMetaKey));
    return stored ? fromJson(*stored) : PrintSettings{};
}

PrintSettings PrintSettings::fromJson(const json::object &map)
{
    PrintSettings s;
    s.mode = enumOf(kModes, map.if_contains(kModeKey), PrinterMode::system);
    s.paper = enumOf(kPapers, map.if_contains(kPaperKey), PaperSize::mm80);
    s.printerName = textAt(map, kPrinterNameKey);
    s.address = textAt(map, kAddressKey);
    s.autoPrint = flagAt(map, kAutoPrintKey, true);
    s.copies = wholeAt(map, kCopiesKey).value_or(1);
    s.cashDrawer = flagAt(map, kCashDrawerKey, false);
    s.drawerPin = wholeAt(map, kDrawerPinKey).value_or(0);
    s.contentMm = wholeAt(map, kContentMmKey);
    s.leftMm = wholeAt(map, kLeftMmKey).value_or(3);
    return s;
}

json::object PrintSettings::toJson() const
{
    json::object map;
    map[kModeKey] = Json::jval(printerModeName(mode));
    map[kPaperKey] = Json::jval(paperSizeName(paper));
    map[kPrinterNameKey] = optionalText(printerName);
    map[kAddressKey] = optionalText(address);
    map[kAutoPrintKey] = autoPrint;
    map[kCopiesKey] = copies;
    map[kCashDrawerKey] = cashDrawer;
    map[kDrawerPinKey] = drawerPin;
    map[kContentMmKey] = contentMm ? json::value(*contentMm) : json::value(nullptr);
    map[kLeftMmKey] = leftMm;
    return map;
}

void PrintSettings::save(LocalDb &db) const
{
    db.setMeta(QString::fromLatin1(kMetaKey), toJson());
}

PrintSettings PrintSettings::withPrinter(const std::optional<QString> &printer) const
{
    PrintSettings copy = *this;
    if (printer)
        copy.printerName = printer;
    copy.copies = 1;
    return copy;
}

int PrintSettings::printWidthMm() const
{
    return contentMm.value_or(PaperSizes::printWidthMm(paper));
}

bool PrintSettings::hasPrinter() const
{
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

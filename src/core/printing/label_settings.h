#pragma once

#include "core/printing/print_templates.h"
#include "core/utils/json.h"

#include <QString>

#include <array>
#include <optional>
#include <string_view>

class AppLocalizations;
class LocalDb;
class LocalDbWritten;

// How stickers reach their printer: decided by the printer's name, through its Windows driver,
// or as raw TSPL or ESC/POS bytes past the driver.
class LabelDirect
{
public:
    // `auto` is a keyword here; the stored key stays "auto".
    enum Value { auto_, driver, tspl, escpos };
    static constexpr std::array<Value, 4> kAll{auto_, driver, tspl, escpos};

    constexpr LabelDirect(Value value = auto_) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // Unknown keys, and the value name "driver" (the key is "windows"), read as auto.
    static LabelDirect of(const json::value *stored);
    std::string_view key() const;
    QString label(const AppLocalizations &l10n) const;

    // Auto becomes tspl for a printer whose name looks like a label printer's, else driver;
    // every other value stays as chosen.
    LabelDirect resolve(const std::optional<QString> &printerName) const;

private:
    Value m_value;
};

// The device's sticker printer settings, kept beside the receipt printer's in the local meta
// store. The barcode is always printed; the show flags govern the other lines.
struct LabelSettings
{
    static constexpr const char *kMetaKey = "label_settings";

    static constexpr const char *kTemplateKey = "template";
    static constexpr const char *kWidthMmKey = "width_mm";
    static constexpr const char *kHeightMmKey = "height_mm";
    static constexpr const char *kShowStoreKey = "show_store";
    static constexpr const char *kShowNameKey = "show_name";
    static constexpr const char *kShowPriceKey = "show_price";
    static constexpr const char *kShowSkuKey = "show_sku";
    static constexpr const char *kPrinterNameKey = "printer_name";
    static constexpr const char *kDirectKey = "direct";
    static constexpr const char *kFlipKey = "flip";

    // `template` is a keyword here.
    LabelTemplate template_ = LabelTemplate::standard;
    int widthMm = 50;
    int heightMm = 30;
    bool showStore = true;
    bool showName = true;
    bool showPrice = true;
    bool showSku = false;
    // The Windows name of the sticker printer; none prints on the receipt printer's.
    std::optional<QString> printerName{};
    LabelDirect direct = LabelDirect::auto_;
    // Inverts black and white in direct TSPL jobs, for printers of the opposite polarity.
    bool flip = false;

    // What `copyWith` replaces: every member left unset keeps the current value.
    struct Changes
    {
        std::optional<LabelTemplate> template_ = std::nullopt;
        std::optional<int> widthMm = std::nullopt;
        std::optional<int> heightMm = std::nullopt;
        std::optional<bool> showStore = std::nullopt;
        std::optional<bool> showName = std::nullopt;
        std::optional<bool> showPrice = std::nullopt;
        std::optional<bool> showSku = std::nullopt;
        std::optional<QString> printerName = std::nullopt;
        std::optional<LabelDirect> direct = std::nullopt;
        std::optional<bool> flip = std::nullopt;
        // Drops the printer name, whatever `printerName` says.
        bool clearPrinter = false;
    };

    // Nothing stored gives the defaults. A stored value of the wrong type throws
    // DataFormatError (LocalDbTypeError when the entry is not a map): nothing is repaired.
    static LabelSettings load(const LocalDb &db);
    static LabelSettings fromJson(const json::object &map);
    json::object toJson() const;
    LocalDbWritten save(LocalDb &db) const;

    LabelSettings copyWith(const Changes &changes) const;

    bool operator==(const LabelSettings &) const = default;
};

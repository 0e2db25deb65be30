/*
 * Converts the sticker settings to and from the JSON object kept in the local meta store, and
 * picks the route a sticker takes to its printer. load() goes through fromJson() and save()
 * through toJson(), so a field must be handled in both, under one key, to survive a restart.
 * copyWith() makes the changed copies, and LabelDirect::resolve() turns the automatic choice into
 * a definite route from the printer's name.
 */
#include "core/printing/label_settings.h"

#include "core/l10n/app_localizations.h"
#include "core/printing/stored_settings.h"
#include "core/printing/texts.h"
#include "core/storage/local_db.h"

#include <QRegularExpression>

namespace {

// The stored key of the driver path is "windows", not the value's name.
constexpr std::array<std::pair<LabelDirect::Value, std::string_view>, 4> kDirectKeys{
    {{LabelDirect::auto_, "auto"}, {LabelDirect::driver, "windows"}, {LabelDirect::tspl, "tspl"}, {LabelDirect::escpos, "escpos"}}};

constexpr const char *kLabelRecord = "label settings";

json::value keyValue(std::string_view key)
{
    return json::value(json::string_view(key.data(), key.size()));
}

} // namespace

LabelDirect LabelDirect::of(const json::value *stored)
{
    // A missing or unmatched key falls back to auto.
    return StoredSettings::match(kDirectKeys, stored).value_or(auto_);
}

std::string_view LabelDirect::key() const
{
    return StoredSettings::keyOf(kDirectKeys, m_value);
}

QString LabelDirect::label(const AppLocalizations &l10n) const
{
    const PrintingTexts texts(l10n);
    switch (m_value) {
    case auto_: return texts.labelDirectAuto();
    case driver: return texts.labelDirectDriver();
    case tspl: return texts.labelDirectTspl();
    case escpos: return texts.labelDirectEscPos();
    }
    // Reached only for a value outside the enum. Having no default case lets the compiler warn
    // when a new value lacks its text.
    return texts.labelDirectAuto();
}

LabelDirect LabelDirect::resolve(const std::optional<QString> &printerName) const
{
    // An explicit choice is returned before the name is looked at, so it also overrides a name the
    // pattern would misjudge. The result is never auto.
    if (m_value != auto_)
        return *this;
    // The makers and model prefixes of the common TSPL label printers; a match anywhere in the
    // Windows name suffices.
    static const QRegularExpression labelPrinter(
        QStringLiteral(R"(xprinter|xp-|tsc|gprinter|gainscha|zebra|godex|hprt|deli|label|barcode|\b(ttp|gp|gk|zd)-?\d)"),
        QRegularExpression::CaseInsensitiveOption);
    // Without a printer name the pattern runs on empty text, which matches nothing, so the driver
    // is used. "TTP-244" gives tspl through the last group, which needs a digit after the prefix;
    // "Office Laser" gives driver.
    return labelPrinter.match(printerName.value_or(QString())).hasMatch() ? tspl : driver;
}

LabelSettings LabelSettings::load(const LocalDb &db)
{
    const std::optional<json::object> stored = db.getMeta<json::object>(QString::fromLatin1(kMetaKey));
    return stored ? fromJson(*stored) : LabelSettings{};
}

LabelSettings LabelSettings::fromJson(const json::object &map)
{
    using namespace StoredSettings;
    // The fallbacks below repeat the member defaults in the struct. Keep the two in step, or an
    // entry lacking a key would load differently from no entry at all.
    LabelSettings s;
    s.template_ = LabelTemplate::of(map.if_contains(kTemplateKey));
    s.widthMm = wholeAt(map, kWidthMmKey, kLabelRecord).value_or(50);
    s.heightMm = wholeAt(map, kHeightMmKey, kLabelRecord).value_or(30);
    s.showStore = flagAt(map, kShowStoreKey, true, kLabelRecord);
    s.showName = flagAt(map, kShowNameKey, true, kLabelRecord);
    s.showPrice = flagAt(map, kShowPriceKey, true, kLabelRecord);
    s.showSku = flagAt(map, kShowSkuKey, false, kLabelRecord);
    s.printerName = textAt(map, kPrinterNameKey, kLabelRecord);
    s.direct = LabelDirect::of(map.if_contains(kDirectKey));
    s.flip = flagAt(map, kFlipKey, false, kLabelRecord);
    return s;
}

json::object LabelSettings::toJson() const
{
    json::object map;
    map[kTemplateKey] = keyValue(template_.key());
    map[kWidthMmKey] = widthMm;
    map[kHeightMmKey] = heightMm;
    map[kShowStoreKey] = showStore;
    map[kShowNameKey] = showName;
    map[kShowPriceKey] = showPrice;
    map[kShowSkuKey] = showSku;
    map[kPrinterNameKey] = StoredSettings::optionalText(printerName);
    map[kDirectKey] = keyValue(direct.key());
    map[kFlipKey] = flip;
    return map;
}

LocalDbWritten LabelSettings::save(LocalDb &db) const
{
    // Every field is written, not just changed ones, so start from loaded settings and copyWith()
    // to keep the rest.
    return db.setMeta(QString::fromLatin1(kMetaKey), toJson());
}

LabelSettings LabelSettings::copyWith(const Changes &changes) const
{
    LabelSettings copy = *this;
    copy.template_ = changes.template_.value_or(template_);
    copy.widthMm = changes.widthMm.value_or(widthMm);
    copy.heightMm = changes.heightMm.value_or(heightMm);
    copy.showStore = changes.showStore.value_or(showStore);
    copy.showName = changes.showName.value_or(showName);
    copy.showPrice = changes.showPrice.value_or(showPrice);
    copy.showSku = changes.showSku.value_or(showSku);
    // An unset name means "keep", so it cannot also mean "remove"; clearPrinter exists for that,
    // and it is applied afterwards so that it wins when both are given.
    if (changes.printerName)
        copy.printerName = changes.printerName;
    if (changes.clearPrinter)
        copy.printerName = std::nullopt;
    copy.direct = changes.direct.value_or(direct);
    copy.flip = changes.flip.value_or(flip);
    return copy;
}

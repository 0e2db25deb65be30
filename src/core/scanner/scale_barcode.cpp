/*
 * Reads weighing-scale labels in three steps: the store settings give a mode and a prefix,
 * tryParse cuts a scanned code into an item code and an amount, and matches compares that item
 * code with a product's. Unusable settings fall back to defaults, and a code that does not fit
 * gives no label instead of an error.
 */
#include "core/scanner/scale_barcode.h"

namespace {

constexpr auto kPriceName = "price";
constexpr auto kWeightName = "weight";

bool allDigits(const QString &text)
{
    // Only ASCII digits pass, whereas QChar::isDigit would let other scripts' digits through.
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return !text.isEmpty();
}

} // namespace

ScaleMode ScaleMode::parse(const json::value *stored)
{
    const bool isPrice = stored && stored->is_string() && stored->get_string() == kPriceName;
    return isPrice ? price : weight;
}

ScaleMode ScaleMode::parse(const std::optional<QString> &stored)
{
    return stored && *stored == QLatin1String(kPriceName) ? price : weight;
}

QString ScaleMode::name() const
{
    return QLatin1String(m_value == price ? kPriceName : kWeightName);
}

std::optional<ScaleBarcode> ScaleBarcode::tryParse(const QString &code, int divisor, const QString &prefix)
{
    if (prefix.isEmpty() || code.size() != kLength || !code.startsWith(prefix) || !allDigits(code))
        return std::nullopt;
    if (divisor <= 0)
        return std::nullopt;
    // In 2100123015005 the item code is 00123 and the value 01500, which is 1.5 with divisor 1000
    // and 15 with divisor 100.
    const int value = code.mid(7, 5).toInt();
    if (value == 0)
        return std::nullopt;
    return ScaleBarcode(code.mid(2, 5), double(value) / divisor);
}

bool ScaleBarcode::matches(const std::optional<QString> &productCode) const
{
    if (!productCode || productCode->isEmpty())
        return false;
    const std::optional<qint64> product = codeNumber(*productCode);
    const std::optional<qint64> item = codeNumber(m_itemCode);
    if (product && item)
        return *product == *item;
    return *productCode == m_itemCode;
}

std::optional<qint64> ScaleBarcode::codeNumber(const QString &code)
{
    bool ok = false;
    const qint64 value = code.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

ScaleSetup ScaleSetup::of(const json::object &storeSettings)
{
    ScaleSetup settings;
    settings.mode = ScaleMode::parse(storeSettings.if_contains("scale_barcode_mode"));
    // An empty stored prefix replaces the default, and tryParse then accepts no code.
    if (const json::value *stored = storeSettings.if_contains("scale_barcode_prefix"); stored && stored->is_string())
        settings.prefix = Json::qstr(stored->get_string());
    return settings;
}

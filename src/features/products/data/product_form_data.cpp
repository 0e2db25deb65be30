/*
 * Turns a stored product into editable text and switches, then turns the edited form back into the
 * JSON fields of a save. Numbers stay as text in between, and a zero is shown as an empty box that
 * becomes 0 or is left out on the way back. Barcode rows make the same round trip, with the main
 * code split off into its own field and merged again when the fields are built. Unsaved edits are
 * found by comparing the fields' JSON with the copy taken by the last markClean(), which the
 * loading constructor does not call itself. Another part draws 13-digit codes and checks them
 * against the catalogue.
 */
#include "features/products/data/product_form_data.h"

#include "core/auth/session.h"
#include "core/utils/fmt.h"
#include "features/products/data/catalog_store.h"
#include "features/products/data/product.h"

#include <QRandomGenerator>

#include <cmath>

namespace {

QString trimmed(const QString &text)
{
    return text.trimmed();
}

// The trimmed text, or null when it is empty.
json::value formTextOrNull(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? json::value(nullptr) : Json::jval(t);
}

// For fields that must go out even when blank: a blank becomes the number 0, while anything else
// is passed on as the typed text, unparsed.
json::value textOrZero(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? json::value(0) : Json::jval(t);
}

json::value idOrNull(const std::optional<qint64> &id)
{
    return id ? json::value(*id) : json::value(nullptr);
}

// A number the user typed, read as written ("abc" reads as nothing).
std::optional<double> decimal(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

QString decimalText(double value)
{
    // The 'f' format keeps large and small values out of exponent form, and the shortest precision
    // keeps just the digits needed to read the same double back: 2.5 gives "2.5", and 6 gives "6",
    // which becomes "6.0" below.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

// The text form of a stored number as it was stored: 6 stays 6, 6.0 stays 6.0.
QString storedText(const json::value &value)
{
    switch (value.kind()) {
    case json::kind::double_: return decimalText(value.get_double());
    case json::kind::null: return {};
    default: return Json::text(value);
    }
}

} // namespace

BarcodeRow BarcodeRow::from(const json::object &entry)
{
    BarcodeRow row;
    if (const json::value *barcode = Json::find(entry, "barcode"); barcode && barcode->is_string())
        row.barcode = Json::qstr(barcode->get_string());
    // A null multiplier is skipped so that the row keeps its default, whereas a null price below
    // becomes an empty text.
    if (const json::value *multiplier = Json::find(entry, "multiplier"); multiplier && !multiplier->is_null())
        row.multiplier = storedText(*multiplier);
    if (const json::value *price = Json::find(entry, "price"))
        row.price = storedText(*price);
    if (const json::value *label = Json::find(entry, "label"); label && label->is_string())
        row.label = Json::qstr(label->get_string());
    return row;
}

json::object BarcodeRow::toJson() const
{
    json::object map;
    map["barcode"] = Json::jval(trimmed(barcode));
    // An unreadable or blank multiplier counts as one unit.
    map["multiplier"] = decimal(multiplier).value_or(1.0);
    // A blank price leaves the key out; a price that is typed but unreadable, such as "abc", is
    // written as null.
    if (!trimmed(price).isEmpty()) {
        const std::optional<double> value = decimal(price);
        map["price"] = value ? json::value(*value) : json::value(nullptr);
    }
    if (!trimmed(label).isEmpty())
        map["label"] = Json::jval(trimmed(label));
    return map;
}

// Weights the digits 1, 3, 1, 3 from the left and returns what lifts the sum to a multiple of ten.
// For "290000000000" the sum is 2 + 27 = 29, so the digit is 1. Needs at least twelve characters,
// all digits.
int BarcodeEditor::checkDigit(const QString &twelveDigits)
{
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += twelveDigits.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
    // The outer remainder turns 10 into 0 when the sum already ends in 0.
    return (10 - sum % 10) % 10;
}

QString BarcodeEditor::generate(QRandomGenerator *random)
{
    // An engine of our own with a fixed seed would hand out the same codes at every launch.
    QRandomGenerator *source = random ? random : QRandomGenerator::global();
    QString digits = QStringLiteral("29");
    for (int i = 0; i < 10; ++i)
        digits += QChar(u'0' + source->bounded(10));
    return digits + QString::number(checkDigit(digits));
}

QCoro::Task<QString> BarcodeEditor::generateUnused(CatalogStore &catalog, QRandomGenerator *random)
{
    // Ten billion numbers against a shop's catalogue: a second draw is already rare, so a
    // few tries always suffice in practice; the last draw is kept whatever happens.
    constexpr int kTries = 16;
    QString code = generate(random);
    // The first draw is made above, so at most 15 codes are looked up and a sixteenth is returned
    // unchecked. The catalogue and a given generator are used again after each wait, so both must
    // outlive the task.
    for (int i = 1; i < kTries && (co_await catalog.findByCode(code)).has_value(); ++i)
        code = generate(random);
    co_return code;
}

QString ProductFormData::numberText(const json::value *value)
{
    const double number = Fmt::toDouble(value);
    // Zero, null and a missing value all show as an empty box.
    return number == 0 ? QString() : decimalText(number);
}

ProductFormData::ProductFormData(const Product *product, std::optional<qint64> parent, std::optional<QString> defaultTax)
    : parentId(parent)
{
    if (!product) {
        taxRate = defaultTax.value_or(QString());
        return;
    }
    // The reference is valid while the product lives. Enough keys are read here to justify having
    // a catalogue product make its whole map.
    const json::object &map = product->json();
    const bool weighted = product->isWeighted();
    originalBarcode = weighted ? std::nullopt : product->mainBarcode();
    name = Json::text(map, "name");
    // A weighted product, or one without barcodes, shows its SKU as the code. With no original
    // barcode noted for it, barcodes() then holds back none of its rows.
    code = (weighted || !product->mainBarcode()) ? product->sku().value_or(QString()) : *product->mainBarcode();
    sellPrice = numberText(Json::find(map, "sell_price"));
    costPrice = numberText(Json::find(map, "cost_price"));
    const auto optionalNumber = [](const std::optional<double> &value) {
        const json::value number = value ? json::value(*value) : json::value(nullptr);
        return numberText(&number);
    };
    wholesalePrice = optionalNumber(product->wholesalePrice());
    minPrice = optionalNumber(product->minPrice());
    maxDiscountPercent = optionalNumber(product->maxDiscountPercent());
    taxRate = numberText(Json::find(map, "tax_rate"));
    reorderLevel = numberText(Json::find(map, "reorder_level"));
    description = Json::text(map, "description");
    const json::object specs = asMap(Json::find(map, "specs"));
    size = Json::text(specs, "size");
    color = Json::text(specs, "color");
    const QString storedType = Json::text(map, "type");
    type = storedType.isEmpty() ? QStringLiteral("standard") : storedType;
    categoryId = product->categoryId();
    brandId = Json::intOpt(map, "brand_id");
    unitId = Json::intOpt(map, "unit_id");
    // Only a real boolean matches, so a missing or oddly typed flag leaves stock tracking and the
    // active state on and the other switches off.
    const auto exactly = [&](std::string_view key, bool value) {
        const json::value *found = Json::find(map, key);
        return found && found->is_bool() && found->get_bool() == value;
    };
    trackStock = !exactly("track_stock", false);
    trackExpiry = exactly("track_expiry", true);
    trackSerials = exactly("track_serials", true);
    allowNegative = exactly("allow_negative", true);
    isFavorite = exactly("is_favorite", true);
    isActive = !exactly("is_active", false);
    for (const json::object &entry : product->barcodes())
        barcodeRows.append(BarcodeRow::from(entry));
}

json::array ProductFormData::barcodes() const
{
    const QString main = code.trimmed();
    json::array rows;
    for (const BarcodeRow &row : barcodeRows) {
        const QString barcode = row.barcode.trimmed();
        // The row of the barcode the product was loaded with is skipped, because the code field
        // stands for it. With 111 loaded, the code changed to 222 and rows 111 and 333, the list
        // becomes 222, 333.
        if (!barcode.isEmpty() && barcode != originalBarcode)
            rows.push_back(row.toJson());
    }
    const bool sendCode = !parentId && !isWeighted() && !main.isEmpty();
    if (!sendCode)
        return rows;
    json::array list;
    list.push_back(json::object{{"barcode", Json::jval(main)}, {"multiplier", 1}});
    // A row repeating the main code is dropped, so that code appears once, in first place.
    for (const json::value &row : rows)
        if (Json::text(row.get_object(), "barcode") != main)
            list.push_back(row);
    return list;
}

json::object ProductFormData::toFields(bool includeCost, bool includeOpening) const
{
    json::object map;
    map["name"] = Json::jval(name.trimmed());
    if (parentId)
        map["parent_id"] = *parentId;
    map["sku"] = formTextOrNull(code);
    map["type"] = Json::jval(type);
    map["category_id"] = idOrNull(categoryId);
    map["brand_id"] = idOrNull(brandId);
    map["unit_id"] = idOrNull(unitId);
    map["sell_price"] = textOrZero(sellPrice);
    if (includeCost)
        map["cost_price"] = textOrZero(costPrice);
    map["wholesale_price"] = formTextOrNull(wholesalePrice);
    map["min_price"] = formTextOrNull(minPrice);
    map["max_discount_percent"] = formTextOrNull(maxDiscountPercent);
    map["tax_rate"] = textOrZero(taxRate);
    map["reorder_level"] = textOrZero(reorderLevel);
    // A service is sent as untracked whatever the switch says; the switch itself keeps its state
    // if the type is changed back.
    map["track_stock"] = type == QStringLiteral("service") ? false : trackStock;
    map["track_expiry"] = trackExpiry;
    map["track_serials"] = trackSerials;
    map["allow_negative"] = allowNegative;
    map["is_favorite"] = isFavorite;
    map["is_active"] = isActive;
    map["description"] = formTextOrNull(description);
    json::object specs;
    if (!size.trimmed().isEmpty())
        specs["size"] = Json::jval(size.trimmed());
    if (!color.trimmed().isEmpty())
        specs["color"] = Json::jval(color.trimmed());
    // Set even when empty, so it passes the null filter below, as the barcode list does.
    map["specs"] = std::move(specs);
    map["barcodes"] = barcodes();
    if (includeOpening) {
        if (!openingStock.trimmed().isEmpty())
            map["opening_stock"] = Json::jval(openingStock.trimmed());
        if (!openingExpiresAt.trimmed().isEmpty())
            map["opening_expires_at"] = Json::jval(openingExpiresAt.trimmed());
    }
    // Drops the nulls: blank optional texts and unset ids are left out, while blank prices sent as
    // 0 remain.
    json::object sent;
    for (const auto &entry : map)
        if (!entry.value().is_null())
            sent.emplace(entry.key(), entry.value());
    return sent;
}

// Cost and opening stock are included so that edits to them count too.
QString ProductFormData::snapshot() const
{
    return QString::fromUtf8(Json::write(toFields(true, true)));
}

void ProductFormData::markClean()
{
    cleanSnapshot = snapshot();
}

// Compares what would be sent, so added outer spaces or an edit that was undone do not count as
// changes.
bool ProductFormData::dirty() const
{
    return snapshot() != cleanSnapshot;
}

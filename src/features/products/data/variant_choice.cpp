/*
 * Works out what a variant picker shows and returns. VariantAxes::of turns variants with two
 * options into a table, and the functions of VariantChoice give the stock left, whether a variant
 * is sold out, the picks of a purchase and the dialog's widths. Nothing is kept between calls;
 * soldOut expects the figure that left gives for the same variant and mode.
 */
#include "features/products/data/variant_choice.h"

#include "core/utils/json.h"
#include "core/utils/number_input.h"

#include <algorithm>

namespace {

// The stock tolerance of the till: weighed stock is kept to three decimals.
constexpr double kTolerance = 0.0005;
// Compared exactly, letter case included.
const QString kColor = QStringLiteral("color");
const QString kColorArabic = QStringLiteral("اللون");
constexpr int kRowNames = 92;
constexpr int kCellStep = 96;

QString textOf(const json::object &specs, const QString &name)
{
    const json::value *value = specs.if_contains(name.toStdString());
    return value ? Json::text(*value) : QString();
}

} // namespace

QString VariantAxes::key(const QString &row, const QString &column)
{
    return row + u'|' + column;
}

VariantAxes VariantAxes::of(const QList<Product> &variants)
{
    QStringList names;
    QList<json::object> specs;
    specs.reserve(variants.size());
    for (const Product &variant : variants) {
        // Kept in step with the variants by index, since the second pass reads specs[i] for
        // variants[i].
        specs << variant.specs();
        for (const auto &entry : specs.last()) {
            const QString name = Json::qstr(entry.key());
            if (!names.contains(name))
                names << name;
        }
    }
    VariantAxes axes;
    // Names are counted over all variants together, so one variant with a third option empties the
    // whole table. A variant lacking one of the two gets an empty text on that axis.
    if (names.size() != 2)
        return axes;
    // Colours make the rows; without a colour option the second name met does.
    const bool firstIsColour = names[0] == kColor || names[0] == kColorArabic;
    const QString rowName = firstIsColour ? names[0] : names[1];
    const QString columnName = rowName == names[0] ? names[1] : names[0];
    for (qsizetype i = 0; i < variants.size(); ++i) {
        const QString row = textOf(specs[i], rowName);
        const QString column = textOf(specs[i], columnName);
        if (!axes.rows.contains(row))
            axes.rows << row;
        if (!axes.columns.contains(column))
            axes.columns << column;
        axes.cells.insert(key(row, column), variants[i]);
    }
    return axes;
}

namespace VariantChoice {

double left(const Product &variant, const QHash<qint64, double> &inCart, std::optional<qint64> warehouseId,
            bool purchase)
{
    const double base = warehouseId ? variant.stockIn(warehouseId) : variant.totalStock();
    const double held = inCart.value(variant.id(), 0);
    // With 10 in stock and 3 in the cart this is 7 at the till and 13 on a purchase. It may fall
    // below zero.
    return purchase ? base + held : base - held;
}

bool soldOut(const Product &variant, double left, bool purchase)
{
    // A remainder of 0.0004 counts as nothing, while 0.001, the smallest weighed amount, can still
    // be sold.
    return !purchase && variant.trackStock() && !variant.allowNegative() && left <= kTolerance;
}

QList<VariantPick> purchasePicks(const QList<Product> &variants, const QHash<qint64, QString> &typed)
{
    QList<VariantPick> picks;
    // Walks the variants and not the hash, which has no order; typed ids that match no variant are
    // ignored.
    for (const Product &variant : variants) {
        const auto text = typed.constFind(variant.id());
        if (text == typed.cend())
            continue;
        const std::optional<double> quantity = NumberInput::parse(text.value().trimmed());
        if (quantity && *quantity > 0)
            picks.append({variant, *quantity});
    }
    return picks;
}

Size sizeFor(bool grid, int cells, int screenWidth)
{
    // At least 1, as the cell width is divided by it.
    const int n = grid ? std::max(cells, 1) : std::clamp(cells, 1, 6);
    const int wanted = (grid ? kRowNames : 0) + kCellStep * n;
    // Never under 300, since std::clamp needs its upper bound no lower than its lower one.
    const int ceiling = std::max(screenWidth - 128, 300);
    const int content = std::clamp(wanted, 300, ceiling);
    // Three grid columns on a 1280 screen want 92 + 288 = 380, and each cell gets 288 / 3 - 8 =
    // 88. Ten columns on an 800 screen are held to 672, where 50 would be left, so the cell stays
    // at 64.
    const qreal cell = grid ? std::clamp(qreal(content - kRowNames) / n - 8, 64.0, 96.0) : 88.0;
    return {content, cell};
}

} // namespace VariantChoice

/*
 * Keeps the chosen colours and sizes, the typed quantities and the variants that already exist,
 * and derives from them the cells still to be created. All of these meet through the key of keyOf,
 * so every lookup must build it there. Existing variants sit in a hash for lookup and in a key
 * list for order, and the two are changed together.
 */
#include "features/products/data/variant_matrix.h"

#include "core/auth/session.h"

QString VariantMatrix::keyOf(const QString &color, const QString &size)
{
    return color + QLatin1Char('|') + size;
}

QString VariantMatrix::colorOf(const Product &variant)
{
    const json::object &specs = variant.specs();
    for (const std::string_view key : {std::string_view("color"), std::string_view(kArabicColor)}) {
        // A null or empty "color" does not end the search; the Arabic key is tried next.
        if (const json::value *value = Json::find(specs, key); value && !value->is_null()) {
            const QString text = Json::text(*value);
            if (!text.isEmpty())
                return text;
        }
    }
    return {};
}

QString VariantMatrix::sizeOf(const Product &variant)
{
    QStringList parts;
    for (const auto &entry : variant.specs()) {
        const std::string_view key = entry.key();
        // Both colour keys are skipped, whichever one gave the colour: color red, size M, material
        // cotton reads as "M cotton".
        if (key == "color" || key == kArabicColor)
            continue;
        parts.append(Json::text(entry.value()));
    }
    return parts.join(QLatin1Char(' '));
}

void VariantMatrix::load(const QList<Product> &variants)
{
    // Adds to what the matrix already holds. A variant without colour or size adds no row or
    // column but still takes its cell, such as "|M" or "red|".
    for (const Product &variant : variants) {
        const QString color = colorOf(variant);
        const QString size = sizeOf(variant);
        if (!color.isEmpty() && !colors.contains(color))
            colors.append(color);
        if (!size.isEmpty() && !sizes.contains(size))
            sizes.append(size);
        addExisting(keyOf(color, size), variant);
    }
}

QStringList VariantMatrix::rows() const
{
    // The single empty entry keeps the loops of newCells running when one axis is unused: sizes S
    // and M alone give "|S" and "|M".
    return colors.isEmpty() ? QStringList{QString()} : colors;
}

QStringList VariantMatrix::cols() const
{
    return sizes.isEmpty() ? QStringList{QString()} : sizes;
}

QList<VariantMatrix::Cell> VariantMatrix::newCells() const
{
    QList<Cell> cells;
    for (const QString &color : rows()) {
        for (const QString &size : cols()) {
            const QString key = keyOf(color, size);
            // A cell nobody typed a quantity for is still returned, with 0.
            if (!m_existing.contains(key))
                cells.append({color, size, quantities.value(key, 0)});
        }
    }
    return cells;
}

void VariantMatrix::setQty(const QString &color, const QString &size, int quantity)
{
    quantities.insert(keyOf(color, size), quantity);
}

bool VariantMatrix::locked(const QString &value) const
{
    for (const QString &key : m_existingKeys) {
        // Either side of the bar counts: an existing "red|M" locks both "red" and "M".
        const qsizetype bar = key.indexOf(QLatin1Char('|'));
        if (key.left(bar) == value || key.mid(bar + 1) == value)
            return true;
    }
    return false;
}

QList<Product> VariantMatrix::existing() const
{
    QList<Product> list;
    for (const QString &key : m_existingKeys)
        list.append(m_existing.value(key));
    return list;
}

void VariantMatrix::addExisting(const QString &key, const Product &variant)
{
    // Checked before the insert, after which the key would always be found and never listed. A
    // replaced variant keeps its place in the order.
    if (!m_existing.contains(key))
        m_existingKeys.append(key);
    m_existing.insert(key, variant);
}

void VariantMatrix::removeExisting(const QString &key)
{
    // The typed quantity stays, so the cell comes back as a new one with it while its colour and
    // size are chosen.
    m_existingKeys.removeAll(key);
    m_existing.remove(key);
}

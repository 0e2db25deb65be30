#pragma once

#include "features/products/data/product.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The colour by size grid of a product sold in colours and sizes: the colours (rows) and
// sizes (columns) chosen, the cells that already exist as variant products, and the opening
// quantity typed for each new cell. Cells are keyed "colour|size"; either part may be empty.
class VariantMatrix
{
public:
    struct Cell
    {
        QString color;
        QString size;
        int quantity = 0;

        bool operator==(const Cell &) const = default;
    };

    // The Arabic word for colour, which stores that name their specs in Arabic use.
    static constexpr const char *kArabicColor = "اللون";

    QStringList colors;
    QStringList sizes;
    // Typed quantities stay when their colour or size is removed again, so adding it back
    // shows them; they only count while both parts are chosen.
    QHash<QString, int> quantities;

    static QString keyOf(const QString &color, const QString &size);
    // The colour of a variant's specs ("color", else the Arabic key).
    static QString colorOf(const Product &variant);
    // Every other spec's value, in the specs' order, joined by one blank.
    static QString sizeOf(const Product &variant);

    // Fills the colours, sizes and existing cells from a group's variants, in their order.
    void load(const QList<Product> &variants);

    // The colours, or one empty colour when there are none; the same for sizes.
    QStringList rows() const;
    QStringList cols() const;
    bool isEmpty() const { return colors.isEmpty() && sizes.isEmpty(); }
    // Every chosen pair without an existing variant, colours in order and within each colour
    // the sizes in order.
    QList<Cell> newCells() const;
    void setQty(const QString &color, const QString &size, int quantity);
    // The value is the colour or size of an existing cell, so it cannot be removed.
    bool locked(const QString &value) const;

    // Existing variants, in the order they became known.
    const QStringList &existingKeys() const { return m_existingKeys; }
    bool hasExisting(const QString &key) const { return m_existing.contains(key); }
    Product existingAt(const QString &key) const { return m_existing.value(key); }
    QList<Product> existing() const;
    // A variant the server now holds for the cell; a later one for the same cell replaces it.
    void addExisting(const QString &key, const Product &variant);
    void removeExisting(const QString &key);

private:
    QStringList m_existingKeys;
    QHash<QString, Product> m_existing;
};

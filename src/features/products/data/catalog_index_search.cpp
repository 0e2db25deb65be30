// Search of the browsable products by name, category and code, over the folded name buffer.
#include "features/products/data/catalog_index_parts.h"

namespace CatalogIndexParts {

void foldInPlace(QChar *begin, QChar *end)
{
    for (QChar *c = begin; c < end; ++c) {
        const char16_t unit = c->unicode();
        if (unit < 0x80) {
            if (unit >= u'A' && unit <= u'Z')
                *c = QChar(char16_t(unit + 32));
            continue;
        }
        if (QChar::isHighSurrogate(unit) && c + 1 < end && c[1].isLowSurrogate()) {
            const char32_t lower = QChar::toLower(QChar::surrogateToUcs4(unit, c[1].unicode()));
            if (QChar::requiresSurrogates(lower)) {
                c[0] = QChar(QChar::highSurrogate(lower));
                c[1] = QChar(QChar::lowSurrogate(lower));
            }
            ++c;
            continue;
        }
        const char32_t lower = QChar::toLower(char32_t(unit));
        if (lower <= 0xFFFF)
            *c = QChar(char16_t(lower));
    }
}

} // namespace CatalogIndexParts

QString CatalogIndex::folded(QString text)
{
    using CatalogIndexParts::foldInPlace;
    QChar *begin = text.data();
    foldInPlace(begin, begin + text.size());
    return text;
}

QStringView CatalogIndex::nameAt(qsizetype position) const
{
    const std::size_t i = std::size_t(position);
    const std::vector<qsizetype> &starts = m_shape->nameStart;
    return QStringView(m_shape->nameText).mid(starts[i], starts[i + 1] - starts[i] - 1);
}

qsizetype CatalogIndex::positionAt(qsizetype textOffset) const
{
    const std::vector<qsizetype> &starts = m_shape->nameStart;
    const auto after = std::upper_bound(starts.begin(), starts.end(), textOffset);
    return qsizetype(after - starts.begin()) - 1;
}

QList<Product> CatalogIndex::products(qint64 limit, std::optional<qint64> categoryId,
                                      const std::optional<QString> &search) const
{
    QList<Product> found;
    if (limit <= 0)
        return found;
    const Shape &shape = *m_shape;
    const auto wanted = [&](qsizetype i) { return !categoryId || shape.categoryIds[std::size_t(i)] == categoryId; };
    const QString key = search ? folded(search->trimmed()) : QString();
    // The whole list, as the till's pane asks for it: shared, not copied.
    if (key.isEmpty() && !categoryId && limit >= m_products.size())
        return m_products;
    if (key.isEmpty()) {
        for (qsizetype i = 0; i < m_products.size() && found.size() < limit; ++i)
            if (wanted(i))
                found.append(m_products[i]);
        return found;
    }

    // The browsable entry that carries the text as its own code, listed in its name-order place.
    qsizetype coded = -1;
    if (const std::optional<CodeHit> hit = shape.findCode(key.toStdString()))
        coded = hit->product; // -1 or below for a variant: none of the browsable entries

    // One pass over all names: each hit names its product, and the search goes on after it.
    const QStringView names(shape.nameText);
    qsizetype from = 0;
    while (found.size() < limit) {
        const qsizetype hit = names.indexOf(key, from);
        const qsizetype i = hit < 0 ? m_products.size() : positionAt(hit);
        if (coded >= 0 && coded < i) {
            if (wanted(coded))
                found.append(m_products[coded]);
            coded = -1;
            continue;
        }
        if (hit < 0)
            break;
        const qsizetype end = shape.nameStart[std::size_t(i) + 1] - 1;
        if (hit + key.size() > end) {
            from = hit + 1; // ran into the next name: only a text holding the separator does
            continue;
        }
        if (wanted(i))
            found.append(m_products[i]);
        if (coded == i)
            coded = -1;
        from = end + 1;
    }
    return found;
}

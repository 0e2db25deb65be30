#include "core/theme/app_icons.h"
#include "features/products/data/catalog_store.h"

#include <QRawFont>
#include <QTextLayout>

#include <string>

#include <gtest/gtest.h>

namespace {

// The glyph the icon font draws for a name through its ligatures; 0 when it draws none or
// several.
quint32 ligatureGlyph(const QString &name)
{
    QTextLayout layout(name, AppIcons::font(24));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<quint32> glyphs;
    for (const QGlyphRun &run : layout.glyphRuns())
        glyphs += run.glyphIndexes();
    return glyphs.size() == 1 ? glyphs.first() : 0;
}

} // namespace

// Category icons are chosen in the category sheet (drawn from their names) and shown on the
// till's tiles (drawn from the code point table): every icon a category can carry must be
// the same glyph both ways, or the till shows the generic icon for it.
TEST(CategoryIconTable, EveryCategoryIconHasItsGlyphByCodePoint)
{
    const QRawFont raw = QRawFont::fromFont(AppIcons::font(24));
    ASSERT_TRUE(raw.isValid());
    for (const QString &key : CatalogStore::categoryIconKeys()) {
        const QString name = CatalogStore::categoryIcon(key);
        const quint32 glyph = ligatureGlyph(name);
        ASSERT_NE(glyph, 0u) << name.toStdString();
        // Named in a failure: the code point the table lacks.
        const auto codePoint = [&] {
            for (char32_t cp = 0xE000; cp <= 0xF8FF; ++cp)
                if (raw.glyphIndexesForString(QString(QChar(char16_t(cp)))).value(0) == glyph)
                    return "0x" + QString::number(cp, 16).toUpper().toStdString();
            return std::string("no code point");
        };
        const char16_t named = AppIcons::named(QStringView(name));
        if (!named) {
            ADD_FAILURE() << name.toStdString() << " is " << codePoint();
            continue;
        }
        if (raw.glyphIndexesForString(QString(QChar(named))).value(0) != glyph)
            ADD_FAILURE() << name.toStdString() << " is " << codePoint();
    }
}

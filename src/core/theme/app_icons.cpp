#include "core/theme/app_icons.h"

#include "core/theme/app_fonts.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>

#include <functional>

namespace {

// A glyph drawn is kept in the pixmap cache: drawing one lays text out, and every button's icon
// is asked for again on every paint of the button.
QPixmap cachedGlyph(const QString &glyph, QSize size, const QColor &color, qreal devicePixelRatio,
                    const std::function<void(QPainter &)> &draw)
{
    const QString key = QStringLiteral("glyph:%1:%2:%3x%4@%5")
                            .arg(glyph)
                            .arg(color.rgba(), 8, 16)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(devicePixelRatio);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm))
        return pm;
    pm = QPixmap(size * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        draw(p);
    }
    QPixmapCache::insert(key, pm);
    return pm;
}

void paintGlyph(QPainter &painter, const QRectF &rect, const QString &glyph, const QColor &color)
{
    painter.save();
    // The icon font mirrors its arrows and chevrons when drawn right to left; a painter on a
    // pixmap takes the application's direction, so the same icon would point either way
    // depending on the language in force when it was drawn. Callers pick the glyph for the
    // direction they mean.
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(AppIcons::font(std::min(rect.width(), rect.height())));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, glyph);
    painter.restore();
}

class GlyphIconEngine final : public QIconEngine
{
public:
    GlyphIconEngine(QString glyph, QColor color) : m_glyph(std::move(glyph)), m_color(color) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color = m_color;
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.38f);
        paintGlyph(*painter, rect, m_glyph, color);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QColor color = m_color;
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.38f);
        return cachedGlyph(m_glyph, size, color, 1.0, [&](QPainter &p) { paint(&p, QRect(QPoint(0, 0), size), mode, state); });
    }

    QIconEngine *clone() const override { return new GlyphIconEngine(m_glyph, m_color); }

private:
    // One code point, or a name the font's ligatures turn into its glyph.
    QString m_glyph;
    QColor m_color;
};

} // namespace

namespace AppIcons {

QFont font(qreal px)
{
    AppFonts::ensureLoaded();
    QFont f(AppFonts::icons);
    f.setPixelSize(std::max(1, qRound(px)));
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QIcon icon(char16_t glyph, const QColor &color)
{
    return QIcon(new GlyphIconEngine(QString(QChar(glyph)), color));
}

QIcon named(const QString &name, const QColor &color)
{
    // Names outside the table still draw: the font's ligatures turn a name into its glyph.
    const char16_t glyph = named(QStringView(name));
    return glyph ? icon(glyph, color) : QIcon(new GlyphIconEngine(name, color));
}

QPixmap pixmap(char16_t glyph, int px, const QColor &color, qreal devicePixelRatio)
{
    const QString text{QChar(glyph)};
    return cachedGlyph(text, QSize(px, px), color, devicePixelRatio,
                       [&](QPainter &p) { paintGlyph(p, QRectF(0, 0, px, px), text, color); });
}

char16_t alongLine(char16_t glyph, Qt::LayoutDirection direction)
{
    if (direction != Qt::RightToLeft)
        return glyph;
    switch (glyph) {
    case arrowForward:
        return arrowBack;
    case arrowBack:
        return arrowForward;
    case chevronRight:
        return chevronLeft;
    case chevronLeft:
        return chevronRight;
    default:
        return glyph;
    }
}

char16_t named(QStringView name)
{
    // The glyphs category icons are stored by; the font's own names, so the table can grow
    // with the category editor's list.
    struct Row
    {
        QStringView name;
        char16_t glyph;
    };
    static constexpr Row rows[] = {
        {u"category", 0xE574},
        {u"restaurant", 0xE56C},
        {u"local_drink", 0xE544},
        {u"egg_alt", 0xEAC8},
        {u"bakery_dining", 0xEA53},
        {u"set_meal", 0xF1EA},
        {u"eco", 0xEA35},
        {u"apple", 0xEA80},
        {u"cookie", 0xEAAC},
        {u"cleaning_services", 0xF0FF},
        {u"spa", 0xEB4C},
        {u"child_friendly", 0xEB42},
        {u"smartphone", 0xE32C},
        {u"devices", 0xE1B1},
        {u"kitchen", 0xEB47},
        {u"checkroom", 0xF19E},
        {u"directions_walk", 0xE536},
        {u"chair", 0xEFED},
        {u"edit", 0xE3C9},
        {u"toys", 0xE332},
        {u"medication", 0xF033},
        {u"directions_car", 0xE531},
        {u"build", 0xE869},
        {u"menu_book", 0xEA19},
        {u"pets", 0xE91D},
        {u"card_giftcard", 0xE8F6},
        {u"coffee", 0xEFEF},
        {u"icecream", 0xEA69},
        {u"fastfood", 0xE57A},
        {u"local_pizza", 0xE552},
        {u"cake", 0xE7E9},
        {u"emoji_food_beverage", 0xEA1B},
        {u"water_drop", 0xE798},
        {u"lunch_dining", 0xEA61},
        {u"ac_unit", 0xEB3B},
        {u"shopping_basket", 0xE8CB},
        {u"local_laundry_service", 0xE54A},
        {u"receipt_long", 0xEF6E},
        {u"water", 0xF084},
        {u"face_retouching_natural", 0xEF4E},
        {u"content_cut", 0xE14E},
        {u"diamond", 0xEAD5},
        {u"shopping_bag", 0xF1CC},
        {u"watch", 0xE334},
        {u"visibility", 0xE8F4},
        {u"laptop", 0xE31E},
        {u"headphones", 0xF01F},
        {u"sports_esports", 0xEA28},
        {u"photo_camera", 0xE412},
        {u"lightbulb", 0xE0F0},
        {u"yard", 0xF089},
        {u"plumbing", 0xF107},
        {u"electrical_services", 0xF102},
        {u"format_paint", 0xE243},
        {u"sports_soccer", 0xEA2F},
        {u"fitness_center", 0xEB43},
        {u"music_note", 0xE405},
        {u"palette", 0xE40A},
        {u"school", 0xE80C},
        {u"medical_services", 0xF109},
        {u"local_florist", 0xE545},
        {u"flight", 0xE539},
        {u"pedal_bike", 0xEB29},
        {u"local_offer", 0xE54E},
        {u"handyman", 0xF10B},
        {u"more_horiz", 0xE5D3},
    };
    for (const Row &row : rows)
        if (row.name == name)
            return row.glyph;
    return 0;
}

} // namespace AppIcons

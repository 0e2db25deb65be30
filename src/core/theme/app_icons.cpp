#include "core/theme/app_icons.h"

#include "core/theme/app_fonts.h"

#include <QIconEngine>
#include <QPainter>

namespace {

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
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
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
    return QIcon(new GlyphIconEngine(name, color));
}

QPixmap pixmap(char16_t glyph, int px, const QColor &color, qreal devicePixelRatio)
{
    QPixmap pm(QSize(px, px) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paintGlyph(p, QRectF(0, 0, px, px), QString(QChar(glyph)), color);
    return pm;
}

} // namespace AppIcons

/*
 * Paints a fixed-size rounded square with one icon glyph centred on it, all from the parameters
 * kept at construction.
 */
#include "core/widgets/icon_tile.h"

#include "core/theme/app_icons.h"

#include <QPainter>

IconTile::IconTile(Params params, QWidget *parent) : QWidget(parent), m_params(params)
{
    setFixedSize(m_params.size, m_params.size);
    // Mouse events pass to the widget beneath, so a tile laid inside something clickable does not
    // block it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_params.fill);
    p.drawRoundedRect(rect(), m_params.radius, m_params.radius);
    p.setFont(AppIcons::font(m_params.glyphPx));
    p.setPen(m_params.color);
    p.drawText(rect(), Qt::AlignCenter, QString(QChar(m_params.glyph)));
}

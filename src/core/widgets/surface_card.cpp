/*
 * Paints a card's box from a decoration and gives the same decoration to a surface effect held on
 * the widget. The two must change together, as setRaised does, or the box and its effect would
 * disagree.
 */
#include "core/widgets/surface_card.h"

#include "core/theme/surface_effect.h"

#include <QPaintEvent>
#include <QPainter>

SurfaceCard::SurfaceCard(QWidget *parent, bool raised)
    : QWidget(parent), m_raised(raised), m_decoration(Depth::surface(raised))
{
    m_effect = new SurfaceEffect(m_decoration, this);
    SurfaceEffect::hold(this, m_effect);
}

void SurfaceCard::setRaised(bool raised)
{
    if (raised == m_raised)
        return;
    m_raised = raised;
    m_decoration = Depth::surface(raised);
    m_effect->setDecoration(m_decoration);
    update();
}

void SurfaceCard::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    Depth::paintBox(p, rect(), m_decoration, event->region());
}

/*
 * Tracks the highlight's previous and current place and uses one running motion to share the
 * highlight between them; the owner repaints through the callback.
 */
#include "features/pos/ui/cursor_fade.h"

#include "core/theme/motion.h"

CursorFade::CursorFade(std::function<void()> repaint, QObject *parent)
    : QObject(parent), m_repaint(std::move(repaint)), m_motion(new Motion(kMs, this))
{
    m_motion->jumpTo(1);
    connect(m_motion, &Motion::changed, this, [this] { m_repaint(); });
}

bool CursorFade::moveTo(int index)
{
    if (index == m_to)
        return false;
    m_from = m_to;
    m_to = index;
    m_motion->jumpTo(0);
    m_motion->forward();
    m_repaint();
    return true;
}

qreal CursorFade::shown(int index) const
{
    const qreal t = m_motion->value();
    if (index < 0)
        return 0;
    if (index == m_to)
        return m_from == m_to ? 1 : t;
    // At a motion value of 0.25 the new place shows 0.25 and the old one 0.75.
    if (index == m_from)
        return 1 - t;
    return 0;
}
